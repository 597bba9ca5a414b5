// The private student's page: the activities that the student's teacher opened to students,
// and their content. The student's name comes from the sign-in answer kept in this tab.

import { ApiError, errorText, get } from './api.js';
import { pathInAddress, renderBrowser, showPathInAddress } from './folder_browser.js';
import { rememberedStudent, signOut } from './session.js';
import { loadIconSprite, placeholder, replaceChildren } from './ui.js';

const area = document.getElementById('student-area');

async function show(folders) {
  await renderBrowser(area, {
    folders,
    path: pathInAddress(),
    // Student folders are task folders: the first two components of a path.
    rootOf: (path) => path.split('/').slice(0, 2).join('/'),
    listContent: async (path) => (await get('/api/student/folder-content', { path })).items || [],
    fullPath: (item) => String(item.path).replace(/\\/g, '/'),
    go: showPathInAddress,
    homeLabel: '全部活动',
    emptyText: '老师还没有向学生开放活动',
    // On a phone a new tab is easy to lose: pages open here and the back button returns.
    sameTab: true,
  });
  document.body.dataset.ready = 'true';
}

async function start() {
  loadIconSprite();
  const student = rememberedStudent();
  document.getElementById('user-name').textContent = student
    ? student.name + '（' + student.id + '）· ' + student.teacherName + '老师' : '';
  document.getElementById('sign-out').addEventListener('click', signOut);
  let folders;
  try {
    folders = (await get('/api/student/accessible-folders')).folders || [];
  } catch (error) {
    if (error instanceof ApiError && error.status === 401) {
      window.location.replace('/#student');
      return;
    }
    replaceChildren(area, placeholder(errorText(error)));
    return;
  }
  window.addEventListener('hashchange', () => show(folders));
  await show(folders);
}

start();
