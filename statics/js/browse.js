// Guest browsing: the public folders of every site and their content, without signing in.
// The open folder is kept in the address ("#path=teach/unit1"), so the back button works.

import { errorText, get } from './api.js';
import { renderBrowser, rootFinder } from './folder_browser.js';
import { loadIconSprite, placeholder, replaceChildren } from './ui.js';

const area = document.getElementById('browse-area');

function currentPath() {
  return new URLSearchParams(window.location.hash.slice(1)).get('path') || '';
}

function go(path) {
  window.location.hash = path ? 'path=' + encodeURIComponent(path) : '';
}

async function show(folders) {
  await renderBrowser(area, {
    folders,
    path: currentPath(),
    rootOf: rootFinder(folders),
    listContent: async (path) => (await get('/api/public/folder-content', { path })).items || [],
    // Public listings already give full paths.
    fullPath: (item) => String(item.path).replace(/\\/g, '/'),
    go,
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
