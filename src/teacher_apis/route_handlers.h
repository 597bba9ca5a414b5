#pragma once
// The handlers of the teacher site routes, one group per resource file.

#include "web/request.h"
#include "web/response.h"

namespace teacher_apis {

// GET /api/teacher/tasks/<path:task_path>: one folder's metadata.
web::Response get_task_metadata(web::Request& request);
// PUT /api/teacher/tasks/<path:task_path>?teacher=: merges the body into the folder's metadata.
web::Response update_task_metadata(web::Request& request);

// GET /api/public/tasks: the public task list, to anyone.
web::Response list_public_tasks(web::Request& request);
// POST /api/login/guest: the public task list for a guest; stores nothing in the session.
web::Response guest_login(web::Request& request);

// GET /api/teacher/files: lists a folder (made when missing) or describes a file.
web::Response list_files(web::Request& request);
// GET /api/teacher/files/download: one file as an attachment.
web::Response download_file(web::Request& request);

// DELETE /api/teacher/files: deletes one entry, sparing the own site's protected folders.
web::Response delete_entry(web::Request& request);
// POST /api/teacher/files/batch-delete: deletes many entries, reporting each failure.
web::Response batch_delete(web::Request& request);

// POST /api/teacher/upload: stores uploaded files (folder uploads too) under free names.
web::Response upload_files(web::Request& request);

// POST /api/teacher/folder: makes a folder, with its metadata outside root mode.
web::Response create_folder(web::Request& request);

// POST /api/teacher/rename: renames an entry, keeping a folder's metadata name in step.
web::Response rename_entry(web::Request& request);

// POST /api/teacher/move and /api/teacher/copy: into one folder, one result per source.
web::Response move_entries(web::Request& request);
web::Response copy_entries(web::Request& request);

// POST /api/teacher/download-zip: packs entries into a temporary archive and streams it.
web::Response download_zip(web::Request& request);
// POST /api/teacher/extract: unpacks an archive of the site into a folder of the site.
web::Response extract_zip(web::Request& request);

// GET /api/teacher/search: files and folders whose names contain a keyword.
web::Response search_files(web::Request& request);

// GET /api/assignment-templates, /api/prompt-templates, /api/page-templates: one shared
// template collection each.
web::Response list_assignment_templates(web::Request& request);
web::Response list_prompt_templates(web::Request& request);
web::Response list_page_templates(web::Request& request);

// POST /api/page-templates, PUT and DELETE /api/page-templates/<template_id>: administrators
// only.
web::Response add_page_template(web::Request& request);
web::Response edit_page_template(web::Request& request);
web::Response remove_page_template(web::Request& request);

// POST /api/teacher/update-activity-id: rewrites the pages of a renamed activity folder.
web::Response update_activity_id(web::Request& request);
// POST /api/teacher/copy-page-adapt: copies a page into an activity folder and re-points it.
web::Response copy_page_adapt(web::Request& request);

}  // namespace teacher_apis
