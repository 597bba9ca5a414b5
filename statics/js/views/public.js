// Public folders of every site, and their content.

import { errorText, get } from '../api.js';
import { renderBrowser, rootFinder } from '../folder_browser.js';
import { h, placeholder, replaceChildren } from '../ui.js';

export default {
  async render(container, params, workspace) {
    const area = h('div', { class: 'card' }, placeholder('正在加载…'));
    replaceChildren(container,
      h('div', { class: 'view-head' }, h('h2', { text: '公开资源' })),
      h('p', { class: 'hint', text: '所有老师设为“公开”的文件夹，任何人无需登录即可打开其中的网页。' }),
      area);
    let folders;
    try {
      folders = (await get('/api/public/folders')).folders || [];
    } catch (error) {
      replaceChildren(area, placeholder(errorText(error)));
      return;
    }
    await renderBrowser(area, {
      folders,
      path: params.get('path') || '',
      rootOf: rootFinder(folders),
      listContent: async (fullPath) => (await get('/api/public/folder-content', { path: fullPath })).items || [],
      // Public listings already give full paths.
      fullPath: (item) => String(item.path).replace(/\\/g, '/'),
      go: (target) => workspace.go('public', target ? { path: target } : {}),
      homeLabel: '全部公开',
      emptyText: '暂时没有公开的文件夹',
    });
  },
};
