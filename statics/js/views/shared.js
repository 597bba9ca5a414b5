// Folders that colleagues share with the signed-in teacher, and their content.

import { errorText, get } from '../api.js';
import { renderBrowser, rootFinder } from '../folder_browser.js';
import { h, placeholder, replaceChildren } from '../ui.js';

export default {
  async render(container, params, workspace) {
    const area = h('div', { class: 'card' }, placeholder('正在加载…'));
    replaceChildren(container,
      h('div', { class: 'view-head' }, h('h2', { text: '同事共享' })),
      h('p', { class: 'hint', text: '其他老师设为“同事可见”的文件夹。打开其中的网页可以直接预览。' }),
      area);
    let folders;
    try {
      folders = (await get('/api/teacher/shared-folders')).folders || [];
    } catch (error) {
      replaceChildren(area, placeholder(errorText(error)));
      return;
    }
    const path = params.get('path') || '';
    await renderBrowser(area, {
      folders,
      path,
      rootOf: rootFinder(folders),
      listContent: async (fullPath) => {
        const [teacher, ...rest] = fullPath.split('/');
        return (await get('/api/teacher/folder-content', { teacher, path: rest.join('/') })).items || [];
      },
      // Entries carry site-relative paths; the teacher comes first in a full path.
      fullPath: (item, fullPath) => fullPath.split('/')[0] + '/' + String(item.path).replace(/\\/g, '/'),
      go: (target) => workspace.go('shared', target ? { path: target } : {}),
      homeLabel: '全部共享',
      emptyText: '暂时没有同事共享的文件夹',
    });
  },
};
