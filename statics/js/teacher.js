// The teacher's workspace: checks the sign-in, builds the menu and shows one view at a time,
// chosen by the address's hash ("#files?path=unit1"), so that the browser's back button and
// bookmarks work and a view can be linked from another.

import { errorText } from './api.js';
import { requireTeacher, signOut } from './session.js';
import { setSiteTeacher } from './site.js';
import { h, icon, loadIconSprite, placeholder, replaceChildren } from './ui.js';
import { views } from './workspace_views.js';

const container = document.getElementById('view');
const navigation = document.getElementById('app-nav');
const badges = new Map();
let renderCount = 0;

// Passed to every view: who is signed in and how to move between views.
const workspace = {
  teacher: null,
  // Shows the view `id` with the given parameters (an object of texts).
  go(id, parameters = {}) {
    const query = new URLSearchParams(parameters).toString();
    const hash = '#' + id + (query ? '?' + query : '');
    if (window.location.hash === hash) showCurrentView();
    else window.location.hash = hash;
  },
  // Sets the small counter beside a menu entry (0 hides it).
  setBadge(id, count) {
    const badge = badges.get(id);
    if (!badge) return;
    badge.textContent = count > 0 ? String(count) : '';
    badge.hidden = !(count > 0);
  },
};

function offeredViews() {
  return views.filter((view) => !view.adminOnly || (workspace.teacher && workspace.teacher.isAdmin));
}

function currentRoute() {
  const hash = window.location.hash.slice(1);
  const [id, query] = hash.split('?');
  const view = offeredViews().find((candidate) => candidate.id === id) || offeredViews()[0];
  return { view, params: new URLSearchParams(query || '') };
}

function buildNavigation() {
  replaceChildren(navigation, offeredViews().map((view) => {
    const badge = h('span', { class: 'nav-count', hidden: true });
    badges.set(view.id, badge);
    return h('a', { class: 'nav-link', href: '#' + view.id, dataset: { view: view.id } },
      icon(view.icon), h('span', { text: view.label }), badge);
  }));
}

function markActive(id) {
  for (const link of navigation.querySelectorAll('.nav-link')) {
    const active = link.dataset.view === id;
    link.classList.toggle('is-active', active);
    if (active) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
}

async function showCurrentView() {
  const { view, params } = currentRoute();
  const ticket = ++renderCount;
  markActive(view.id);
  document.title = view.label + ' - 教师工作台';
  try {
    const module = await view.load();
    if (ticket !== renderCount) return;
    const section = h('section', { class: 'view view-' + view.id });
    replaceChildren(container, section);
    await module.default.render(section, params, workspace);
  } catch (error) {
    if (ticket !== renderCount) return;
    replaceChildren(container, placeholder('页面加载失败：' + errorText(error)));
  }
  if (ticket !== renderCount) return;
  // Counts finished renders, so that automated checks can wait for a view's content.
  container.dataset.renders = String(Number(container.dataset.renders || 0) + 1);
  if (!document.body.dataset.ready) {
    document.body.dataset.ready = 'true';
    performance.mark('workspace-ready');
  }
}

async function start() {
  loadIconSprite();
  const teacher = await requireTeacher();
  workspace.teacher = teacher;
  setSiteTeacher(teacher.teacher);
  document.getElementById('user-name').textContent = teacher.name;
  document.getElementById('user-role').hidden = !teacher.isAdmin;
  document.getElementById('sign-out').addEventListener('click', signOut);
  buildNavigation();
  window.addEventListener('hashchange', showCurrentView);
  await showCurrentView();
}

start().catch((error) => {
  replaceChildren(container, placeholder('无法加载工作台：' + errorText(error)));
});
