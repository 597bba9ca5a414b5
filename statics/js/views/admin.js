// System administration for administrators: teacher accounts, classes, the school's students,
// the AI configuration and the page templates, one tab each ("#admin?tab=classes"). The
// server refuses every change from other teachers; the view asks the server's administrator
// test before it shows anything.

import { errorText, get } from '../api.js';
import { h, placeholder, replaceChildren } from '../ui.js';

const TABS = [
  { id: 'teachers', label: '教师账号', load: () => import('./admin/teachers.js') },
  { id: 'classes', label: '班级', load: () => import('./admin/classes.js') },
  { id: 'roster', label: '学生名册', load: () => import('./admin/school_students.js') },
  { id: 'ai', label: 'AI 配置', load: () => import('./admin/ai_config.js') },
  { id: 'templates', label: '页面模板', load: () => import('./admin/page_templates.js') },
];

// True when the server counts the signed-in teacher as an administrator right now (the role
// may have changed since the workspace was opened).
async function isAdministrator() {
  try {
    return (await get('/api/account/check-admin')).isAdmin === true;
  } catch (error) {
    return false;
  }
}

export default {
  async render(container, params, workspace) {
    const chosen = TABS.find((tab) => tab.id === params.get('tab')) || TABS[0];
    const area = h('div', null, placeholder('正在加载…'));
    replaceChildren(container,
      h('div', { class: 'view-head' }, h('h2', { text: '系统管理' })),
      h('div', { class: 'tabs', attrs: { role: 'tablist' } }, TABS.map((tab) => h('button', {
        type: 'button', class: 'tab' + (tab === chosen ? ' is-active' : ''), text: tab.label,
        attrs: { role: 'tab', 'aria-selected': String(tab === chosen) },
        onClick: () => workspace.go('admin', { tab: tab.id }),
      }))),
      area);
    if (!(await isAdministrator())) {
      replaceChildren(area, placeholder('只有管理员可以使用系统管理'));
      return;
    }
    try {
      const module = await chosen.load();
      await module.default.render(area, workspace);
    } catch (error) {
      replaceChildren(area, placeholder('加载失败：' + errorText(error)));
    }
  },
};
