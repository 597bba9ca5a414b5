// Teacher accounts: list, create, edit (role and data access key included) and delete with a
// confirmation. An administrator cannot delete their own account.

import { del, errorText, get, post, put } from '../../api.js';
import { dataTable } from '../../table.js';
import { button, confirmDialog, formDialog, h, placeholder, replaceChildren, toast } from '../../ui.js';

const ROLES = [{ value: 'teacher', label: '普通教师' }, { value: 'admin', label: '管理员' }];

// 32 lower-case hexadecimal digits from the browser's secure random source.
function newAccessKey() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function roleBadge(teacher) {
  return teacher.role === 'admin'
    ? h('span', { class: 'badge', text: '管理员' })
    : h('span', { class: 'badge badge-gray', text: '普通教师' });
}

function detailFields(teacher = {}) {
  return [
    { name: 'name', label: '姓名', value: teacher.name || '' },
    { name: 'subject', label: '任教学科', value: teacher.subject || '' },
    { name: 'phone', label: '手机号', value: teacher.phone || '' },
    { name: 'organization', label: '学校 / 单位', value: teacher.organization || '' },
    { name: 'role', label: '角色', type: 'select', options: ROLES, value: teacher.role || 'teacher' },
    { name: 'user_key', label: '数据访问密钥', value: teacher.user_key || '', hint: '外部工具凭它读取这位老师的活动数据；可留空' },
  ];
}

class TeachersTab {
  constructor(container, workspace) {
    this.container = container;
    this.self = workspace.teacher.teacher;
    this.list = h('div', null, placeholder('正在加载…'));
  }

  async render() {
    replaceChildren(this.container, h('div', { class: 'card' },
      h('div', { class: 'card-head' }, h('h3', { text: '教师账号' }),
        button('新建教师', () => this.create(), 'primary', 'plus')),
      this.list));
    await this.load();
  }

  async load() {
    try {
      this.teachers = (await get('/api/admin/teachers')).teachers || [];
    } catch (error) {
      replaceChildren(this.list, placeholder(errorText(error)));
      return;
    }
    replaceChildren(this.list, this.teachers.length ? dataTable({
      rowKey: (teacher) => teacher.username,
      records: this.teachers,
      columns: [
        { label: '用户名', cell: (teacher) => teacher.username, className: 'cell-nowrap' },
        { label: '姓名', cell: (teacher) => teacher.name || '' },
        { label: '角色', cell: roleBadge, className: 'cell-nowrap' },
        { label: '学科', cell: (teacher) => teacher.subject || '' },
        { label: '手机号', cell: (teacher) => teacher.phone || '', className: 'cell-nowrap' },
        { label: '学校 / 单位', cell: (teacher) => teacher.organization || '' },
        {
          label: '操作',
          className: 'cell-nowrap',
          cell: (teacher) => [
            button('编辑', () => this.edit(teacher), 'link'),
            teacher.username === this.self ? null : button('删除', () => this.remove(teacher), 'link'),
          ],
        },
      ],
    }) : placeholder('还没有教师账号'),
    h('p', { class: 'hint', text: '共 ' + this.teachers.length + ' 个账号' }));
  }

  async create() {
    const fields = [
      { name: 'username', label: '用户名', required: true, hint: '登录用，创建后不能修改' },
      { name: 'password', label: '初始密码', type: 'password', required: true, autocomplete: 'new-password' },
      ...detailFields({ user_key: newAccessKey() }),
    ];
    const done = await formDialog({
      title: '新建教师账号',
      fields,
      okLabel: '创建',
      submit: async (values) => {
        const body = { ...values, username: values.username.trim() };
        return (await post('/api/admin/teachers', body)).message;
      },
    });
    if (!done) return;
    toast(typeof done === 'string' ? done : '已创建', 'success');
    await this.load();
  }

  async edit(teacher) {
    const done = await formDialog({
      title: '编辑教师：' + teacher.username,
      fields: [
        ...detailFields(teacher),
        { name: 'password', label: '新密码（可选）', type: 'password', hint: '不填则保持原密码', autocomplete: 'new-password' },
      ],
      okLabel: '保存',
      submit: async (values) => {
        const body = { ...values };
        if (!body.password) delete body.password;
        return (await put('/api/admin/teachers/' + encodeURIComponent(teacher.username), body)).message;
      },
    });
    if (!done) return;
    toast(typeof done === 'string' ? done : '已保存', 'success');
    await this.load();
  }

  async remove(teacher) {
    const text = '确定删除教师“' + (teacher.name || teacher.username) + '”（' + teacher.username + '）吗？\n' +
      '账号和作业等数据会被删除，站点中的文件保留。';
    if (!(await confirmDialog(text, { title: '删除教师账号', okLabel: '删除', danger: true }))) return;
    try {
      toast((await del('/api/admin/teachers/' + encodeURIComponent(teacher.username))).message || '已删除', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.load();
  }
}

export default {
  async render(container, workspace) {
    await new TeachersTab(container, workspace).render();
  },
};
