// Re-pointing pages after an activity folder got a new name: the pages of the renamed folder
// still name the old activity in their submissions and links until they are rewritten.

import { del, get, post } from './api.js';
import { joinPath, own } from './site.js';

async function folderExists(parent, name) {
  const answer = await get('/api/teacher/files', own({ path: parent }));
  return (answer.items || []).some((item) => item.type === 'dir' && String(item.path).split('/').pop() === name);
}

// Rewrites the pages below `parent/newName` that name the activity `oldName`. The server's
// rewrite wants the old folder to exist beside the new one; when it no longer does (the usual
// case right after a rename), an empty stand-in is made for the call and removed afterwards.
// Resolves with the server's message ("已更新 N 个 HTML 文件的活动ID").
export async function repointPages(parent, oldName, newName) {
  const oldPath = joinPath(parent, oldName);
  const body = own({ oldPath, newName });
  if (await folderExists(parent, oldName)) {
    return (await post('/api/teacher/update-activity-id', body)).message;
  }
  await post('/api/teacher/folder', own({ path: parent, name: oldName }));
  try {
    return (await post('/api/teacher/update-activity-id', body)).message;
  } finally {
    await del('/api/teacher/files', own({ path: oldPath, confirm: true })).catch(() => {});
  }
}
