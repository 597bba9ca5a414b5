// Guest browsing: the public folders of every site and their content, without signing in.
// The open folder is kept in the address ("#path=teach/unit1"), so the back button works.

import { errorText, get } from './api.js';
import { pathInAddress, renderBrowser, rootFinder, showPathInAddress } from './folder_browser.js';
import { loadIconSprite, placeholder, replaceChildren } from './ui.js';

const area = document.getElementById('browse-area');

async function show(folders) {
  await renderBrowser(area, {
    folders,
    path: pathInAddress(),
    rootOf: rootFinder(folders),
    listContent: async (path) => (await get('/api/public/folder-content', { path })).items || [],
    // Public listings already give full paths.
    fullPath: (item) => String(item.path).replace(/\\/g, '/'),
    go: showPathInAddress,
    homeLabel: '全部公开',
    emptyText: '暂时没有公开的文件夹',
    sameTab: true,
  });
  document.body.dataset.ready = 'true';
}

async function start() {
  loadIconSprite();
  let folders;
  try {
    folders = (await get('/api/public/folders')).folders || [];
  } catch (error) {
    replaceChildren(area, placeholder(errorText(error)));
    return;
  }
  window.addEventListener('hashchange', () => show(folders));
  await show(folders);
}

start();
