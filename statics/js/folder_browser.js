// Browsing folders of other sites that are open to the viewer (shared by colleagues, or
// public): a list of the open folders, then their content with a breadcrumb. Paths here are
// full paths: the site's teacher, "/", the path inside the site.

import { encodePath, errorText } from './api.js';
import { entryIcon, isPage } from './site.js';
import { formatSize, formatTime, h, icon, placeholder, replaceChildren } from './ui.js';

// Keeps only the outermost folders: a folder below another listed folder is reached by
// opening that one.
export function outermostFolders(folders) {
  const paths = new Set(folders.map((folder) => folder.path));
  return folders.filter((folder) => {
    const parts = folder.path.split('/');
    for (let length = parts.length - 1; length >= 2; length -= 1) {
      if (paths.has(parts.slice(0, length).join('/'))) return false;
    }
    return true;
  });
}

function crumbs(path, rootPath, onOpen, onHome, homeLabel) {
  const items = [h('a', { href: '#', text: homeLabel, onClick: (event) => { event.preventDefault(); onHome(); } })];
  const rootParts = rootPath.split('/');
  const parts = path.split('/');
  for (let index = rootParts.length - 1; index < parts.length; index += 1) {
    const target = parts.slice(0, index + 1).join('/');
    const label = index === rootParts.length - 1 ? parts[0] + ' / ' + parts[index] : parts[index];
    items.push(h('span', { class: 'sep', text: '/' }));
    items.push(index === parts.length - 1 ? h('span', { text: label })
      : h('a', { href: '#', text: label, onClick: (event) => { event.preventDefault(); onOpen(target); } }));
  }
  return h('nav', { class: 'breadcrumb', attrs: { 'aria-label': '位置' } }, items);
}

// Renders the browser into `area`. Options: `folders` (folder entries), `path` (the open full
// path, "" for the list), `rootOf(path)` (the listed folder that holds it), `listContent(path)`
// (resolves with listing entries whose `path` fields are `fullPath(entry)`-able), `fullPath`
// (entry → full path), `go(path)`, `homeLabel`, `emptyText`, `sameTab` (open pages in this tab,
// for visitors whose page is only a way to reach the activities).
export async function renderBrowser(area, options) {
  const { folders, path } = options;
  if (!path) {
    const shown = outermostFolders(folders);
    replaceChildren(area, shown.length
      ? h('div', { class: 'task-grid' }, shown.map((folder) => h('button', {
        type: 'button', class: 'task-card', onClick: () => options.go(folder.path),
      },
      h('strong', null, icon('folder'), ' ', folder.folderName),
      h('span', { class: 'hint', text: '来自 ' + folder.teacher + (folder.meta && folder.meta.description ? ' · ' + folder.meta.description : '') }))))
      : placeholder(options.emptyText));
    return;
  }
  replaceChildren(area, placeholder('正在加载…'));
  const root = options.rootOf(path);
  const opening = options.sameTab ? {} : { target: '_blank', rel: 'noopener' };
  try {
    const items = (await options.listContent(path)).filter((item) => !String(item.name).endsWith('.task.json'));
    const rows = items.map((item) => {
      const itemPath = options.fullPath(item, path);
      const name = itemPath.slice(itemPath.lastIndexOf('/') + 1);
      const link = item.type === 'dir'
        ? h('button', { type: 'button', class: 'file-name', text: name, onClick: () => options.go(itemPath) })
        : h('a', { class: 'file-name', href: '/templates/' + encodePath(itemPath), ...opening, text: name });
      const iconElement = icon(entryIcon(item));
      if (item.type === 'dir') iconElement.classList.add('icon-folder');
      return h('li', { class: 'file-row', style: 'grid-template-columns:24px minmax(0,1fr) auto' }, iconElement,
        h('div', { class: 'file-main' }, link,
          h('div', { class: 'file-meta' }, item.type === 'dir' ? null : h('span', { text: formatSize(item.size) }),
            h('span', { text: formatTime(item.modified) }))),
        item.type !== 'dir' && isPage(name)
          ? h('a', { class: 'btn btn-small', href: '/templates/' + encodePath(itemPath), ...opening, text: '打开' })
          : h('span'));
    });
    replaceChildren(area,
      crumbs(path, root, options.go, () => options.go(''), options.homeLabel),
      rows.length ? h('ul', { class: 'file-list' }, rows) : placeholder('这个文件夹是空的'));
  } catch (error) {
    replaceChildren(area, crumbs(path, root, options.go, () => options.go(''), options.homeLabel), placeholder(errorText(error)));
  }
}

// The open folder as kept in the address ("#path=teach/unit1"), so that the back button works;
// "" for the list.
export function pathInAddress() {
  return new URLSearchParams(window.location.hash.slice(1)).get('path') || '';
}

// Opens `path` by putting it in the address ("" for the list).
export function showPathInAddress(path) {
  window.location.hash = path ? 'path=' + encodeURIComponent(path) : '';
}

// The outermost listed folder that holds `path`, or the path's first two
// components.
export function rootFinder(folders) {
  return (path) => {
    let best = '';
    for (const folder of folders) {
      if ((path === folder.path || path.startsWith(folder.path + '/')) && (!best || folder.path.length < best.length)) {
        best = folder.path;
      }
    }
    return best || path.split('/').slice(0, 2).join('/');
  };
}
