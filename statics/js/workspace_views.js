// The views of the teacher's workspace, in menu order. A view module's default export is
// {render(container, params, workspace)}: it fills the container for the hash parameters
// (`params`, a URLSearchParams) and may keep running work of its own (AI jobs) between visits.
// Views marked `adminOnly` are offered to administrators only.

export const views = [
  { id: 'files', label: '我的文件', icon: 'folder', load: () => import('./views/files.js') },
  { id: 'ai', label: 'AI 工作室', icon: 'sparkles', load: () => import('./views/ai_studio.js') },
  { id: 'data', label: '数据', icon: 'chart', load: () => import('./views/data.js') },
  { id: 'assignments', label: '作业', icon: 'clipboard', load: () => import('./views/assignments.js') },
  { id: 'students', label: '我的学生', icon: 'users', load: () => import('./views/students.js') },
  { id: 'shared', label: '同事共享', icon: 'share', load: () => import('./views/shared.js') },
  { id: 'public', label: '公开资源', icon: 'globe', load: () => import('./views/public.js') },
  { id: 'account', label: '账号', icon: 'user', load: () => import('./views/account.js') },
  { id: 'admin', label: '系统管理', icon: 'settings', adminOnly: true, load: () => import('./views/admin.js') },
];
