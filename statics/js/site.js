// The signed-in teacher's site: path helpers, listings and the folder and file pickers that
// the file manager and the AI studio share.

import { encodePath, get } from './api.js';
import { h, icon, openDialog, placeholder, replaceChildren } from './ui.js';

// Whose site the workspace manages. Site routes are always called with this `teacher` value:
// without one, an administrator's paths would be read relative to every site (root mode).
let siteTeacher = '';

// Sets the signed-in teacher as the owner of the site that the workspace manages.
export function setSiteTeacher(name) {
  siteTeacher = name;
}

// `values` (a query or body object) with the site's `teacher` added.
export function own(values = {}) {
  return { ...values, teacher: siteTeacher };
}

// The name of the site's teacher.
export function siteTeacherName() {
  return siteTeacher;
}

// The download address of a file of the site.
export function downloadUrl(path) {
  return '/api/teacher/files/download?' + new URLSearchParams(own({ path })).toString();
}

// Joins site-relative path parts with "/", skipping empty ones.
export function joinPath(...parts) {
  return parts.filter((part) => part !== undefined && part !== null && part !== '')
    .join('/').replace(/\/+/g, '/');
}

// The folder part of a site-relative path ("" for an entry of the site folder itself).
export function parentPath(path) {
  const index = path.lastIndexOf('/');
  return index < 0 ? '' : path.slice(0, index);
}

// The last component of a path.
export function baseName(path) {
  const clean = String(path).replace(/\\/g, '/').replace(/\/+$/, '');
  return clean.slice(clean.lastIndexOf('/') + 1);
}

// The extension in lower case without the dot ("" when none).
export function extensionOf(name) {
  const index = name.lastIndexOf('.');
  return index > 0 ? name.slice(index + 1).toLowerCase() : '';
}

// True for files that open as pages in the browser.
export function isPage(name) {
  return ['html', 'htm'].includes(extensionOf(name));
}

// The published address of a site entry: /templates/<teacher>/<path>.
export function publishedPath(teacher, path) {
  return '/templates/' + encodePath(joinPath(teacher, path));
}

// The icon name for a listing entry.
export function entryIcon(entry) {
  if (entry.type === 'dir') return 'folder';
  const extension = extensionOf(entry.name || '');
  if (['html', 'htm'].includes(extension)) return 'page';
  if (['png', 'jpg', 'jpeg', 'gif', 'svg', 'webp', 'bmp'].includes(extension)) return 'image';
  if (['zip', 'rar', '7z', 'gz', 'tar'].includes(extension)) return 'archive';
  return 'file';
}

// The real name of a listing entry: its path's last component (a folder's metadata may carry
// another `name`, such as the source's name after a copy).
export function entryName(entry) {
  return entry.path ? baseName(entry.path) : entry.name;
}

// Lists a folder of the teacher's own site: {items, currentPath}.
export async function listFolder(path) {
  const answer = await get('/api/teacher/files', own({ path }));
  const items = (answer.items || []).filter((item) => !String(item.name).endsWith('.task.json'));
  return { items, currentPath: answer.currentPath || path };
}

function breadcrumb(path, onOpen, rootLabel = '我的站点') {
  const parts = path ? path.split('/') : [];
  const links = [h('a', { href: '#', text: rootLabel, onClick: (event) => { event.preventDefault(); onOpen(''); } })];
  parts.forEach((part, index) => {
    const target = parts.slice(0, index + 1).join('/');
    links.push(h('span', { class: 'sep', text: '/' }));
    links.push(index === parts.length - 1
      ? h('span', { text: part })
      : h('a', { href: '#', text: part, onClick: (event) => { event.preventDefault(); onOpen(target); } }));
  });
  return h('nav', { class: 'breadcrumb', attrs: { 'aria-label': '位置' } }, links);
}

// A dialog for choosing a folder of the site. Resolves with its site-relative path ("" for the
// site folder itself) or null when cancelled. `exclude` lists paths that may not be chosen.
export function pickFolder({ title = '选择文件夹', start = '', okLabel = '选择此文件夹', exclude = [] } = {}) {
  let current = start;
  const listArea = h('div');
  const status = h('p', { class: 'hint' });

  async function open(path) {
    current = path;
    replaceChildren(listArea, placeholder('正在加载…'));
    try {
      const { items } = await listFolder(path);
      const folders = items.filter((item) => item.type === 'dir');
      replaceChildren(listArea, breadcrumb(path, open),
        folders.length
          ? h('ul', { class: 'picker-list' }, folders.map((folder) => {
            const folderPath = joinPath(path, entryName(folder));
            return h('li', null, h('button', {
              type: 'button', class: 'picker-item', onClick: () => open(folderPath),
            }, icon('folder'), h('span', { text: entryName(folder) })));
          }))
          : placeholder('此文件夹中没有子文件夹'));
      status.textContent = '将选择：' + (path ? path : '我的站点（根目录）');
    } catch (error) {
      replaceChildren(listArea, placeholder(error.message));
    }
  }
  open(start);
  return openDialog({
    title,
    body: h('div', null, listArea, status),
    wide: true,
    actions: [
      { label: '取消', value: null },
      {
        label: okLabel,
        kind: 'primary',
        onClick: () => {
          if (exclude.includes(current)) {
            status.textContent = '不能选择这个文件夹';
            return false;
          }
          return { path: current };
        },
      },
    ],
  }).then((answer) => (answer ? answer.path : null));
}

// A dialog for ticking files of the site, across folders. Resolves with the list of chosen
// site-relative paths, or null when cancelled. `filter(name)` limits the files offered.
export function pickFiles({ title = '选择文件', start = '', chosen = [], multiple = true, filter } = {}) {
  const selection = new Set(chosen);
  const listArea = h('div');
  const status = h('p', { class: 'hint' });
  const showCount = () => { status.textContent = '已选择 ' + selection.size + ' 个文件'; };

  async function open(path) {
    replaceChildren(listArea, placeholder('正在加载…'));
    try {
      const { items } = await listFolder(path);
      const shown = items.filter((item) => item.type === 'dir' || !filter || filter(item.name));
      replaceChildren(listArea, breadcrumb(path, open),
        shown.length
          ? h('ul', { class: 'picker-list' }, shown.map((item) => {
            const itemPath = joinPath(path, entryName(item));
            if (item.type === 'dir') {
              return h('li', null, h('button', { type: 'button', class: 'picker-item', onClick: () => open(itemPath) },
                icon('folder'), h('span', { text: entryName(item) })));
            }
            const box = h('input', {
              type: multiple ? 'checkbox' : 'radio', name: 'picked-file', checked: selection.has(itemPath),
              onChange: () => {
                if (!multiple) selection.clear();
                if (box.checked) selection.add(itemPath);
                else selection.delete(itemPath);
                showCount();
              },
            });
            return h('li', null, h('label', { class: 'picker-item' }, box, icon(entryIcon(item)),
              h('span', { text: entryName(item) })));
          }))
          : placeholder('此文件夹是空的'));
    } catch (error) {
      replaceChildren(listArea, placeholder(error.message));
    }
  }
  open(start);
  showCount();
  return openDialog({
    title,
    body: h('div', null, listArea, status),
    wide: true,
    actions: [
      { label: '取消', value: null },
      { label: '确定', kind: 'primary', onClick: () => ({ paths: Array.from(selection) }) },
    ],
  }).then((answer) => (answer ? answer.paths : null));
}

export { breadcrumb };
