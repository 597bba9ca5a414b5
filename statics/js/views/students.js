// The teacher's private students: list, add, edit, delete, reset passwords, and import rows
// pasted from a spreadsheet. These students sign in on the sign-in page with the teacher's
// phone number or user name, their student number and password.

import { del, errorText, get, post, put } from '../api.js';
import { parseRows } from '../pasted_rows.js';
import {
  button, confirmDialog, formDialog, h, placeholder, replaceChildren, toast, asText,
} from '../ui.js';

class StudentsView {
  constructor(container, workspace) {
    this.container = container;
    this.workspace = workspace;
    this.students = [];
    this.selection = new Set();
  }

  async render() {
    this.tableArea = h('div', null, placeholder('正在加载…'));
    this.selectionBar = h('div', { class: 'toolbar', hidden: true });
    const teacher = this.workspace.teacher;
    replaceChildren(this.container,
      h('div', { class: 'view-head' }, h('h2', { text: '我的学生' }),
        h('div', { class: 'toolbar' },
          button('添加学生', () => this.add(), 'primary', 'plus'),
          button('批量导入', () => this.importRows(), 'plain', 'upload'))),
      h('p', { class: 'banner' }, '学生登录方式：在登录页选择“学生登录”，填写老师的用户名“' + teacher.teacher +
        '”（或老师账号绑定的手机号）、学号和密码。学生可以看到你对“我的学生可见”开放的活动。'),
      h('div', { class: 'card' }, this.selectionBar, this.tableArea));
    await this.load();
  }

  async load() {
    this.selection.clear();
    try {
      this.students = (await get('/api/teacher/private-students')).students || [];
      this.showTable();
    } catch (error) {
      replaceChildren(this.tableArea, placeholder(errorText(error)));
    }
  }

  key(student) {
    return JSON.stringify(student.id);
  }

  showTable() {
    this.updateSelectionBar();
    if (!this.students.length) {
      replaceChildren(this.tableArea, placeholder('还没有学生。点击“添加学生”或“批量导入”。'));
      return;
    }
    const allBox = h('input', {
      type: 'checkbox', attrs: { 'aria-label': '全选' },
      onChange: () => {
        this.selection.clear();
        if (allBox.checked) for (const student of this.students) this.selection.add(this.key(student));
        this.showTable();
      },
    });
    allBox.checked = this.selection.size === this.students.length;
    const rows = this.students.map((student) => {
      const box = h('input', {
        type: 'checkbox', checked: this.selection.has(this.key(student)), attrs: { 'aria-label': '选择 ' + student.name },
        onChange: () => {
          if (box.checked) this.selection.add(this.key(student));
          else this.selection.delete(this.key(student));
          this.updateSelectionBar();
        },
      });
      return h('tr', { dataset: { id: asText(student.id) } }, h('td', null, box),
        h('td', { class: 'cell-nowrap', text: asText(student.id) }),
        h('td', { text: student.name || '' }),
        h('td', { text: student.class || '' }),
        h('td', { class: 'cell-nowrap' },
          button('编辑', () => this.edit(student), 'link'),
          button('重置密码', () => this.resetPasswords([student.id]), 'link'),
          button('删除', () => this.remove(student), 'link')));
    });
    replaceChildren(this.tableArea, h('div', { class: 'table-wrap' }, h('table', { class: 'data-table' },
      h('thead', null, h('tr', null, h('th', null, allBox), h('th', { text: '学号' }), h('th', { text: '姓名' }),
        h('th', { text: '班级' }), h('th', { text: '操作' }))),
      h('tbody', null, rows))),
    h('p', { class: 'hint', text: '共 ' + this.students.length + ' 名学生' }));
  }

  selectedIds() {
    return this.students.filter((student) => this.selection.has(this.key(student))).map((student) => student.id);
  }

  updateSelectionBar() {
    const count = this.selection.size;
    this.selectionBar.hidden = count === 0;
    if (!count) return;
    replaceChildren(this.selectionBar, h('strong', { text: '已选 ' + count + ' 名' }),
      button('重置密码', () => this.resetPasswords(this.selectedIds()), 'plain'),
      button('删除', () => this.removeMany(this.selectedIds()), 'danger', 'trash'));
  }

  async add() {
    const done = await formDialog({
      title: '添加学生',
      fields: [
        { name: 'id', label: '学号', required: true },
        { name: 'name', label: '姓名', required: true },
        { name: 'class', label: '班级（可选）' },
        { name: 'password', label: '密码（可选）', type: 'password', hint: '不填则使用系统默认密码', autocomplete: 'new-password' },
      ],
      okLabel: '添加',
      submit: async (values) => {
        const body = { id: values.id.trim(), name: values.name.trim(), class: values.class.trim() };
        if (values.password) body.password = values.password;
        await post('/api/teacher/private-students', body);
      },
    });
    if (done) {
      toast('已添加学生', 'success');
      this.load();
    }
  }

  async edit(student) {
    const done = await formDialog({
      title: '编辑学生：' + asText(student.id),
      fields: [
        { name: 'name', label: '姓名', value: student.name || '' },
        { name: 'class', label: '班级', value: student.class || '' },
        { name: 'password', label: '新密码（可选）', type: 'password', hint: '不填则保持原密码', autocomplete: 'new-password' },
      ],
      okLabel: '保存',
      submit: async (values) => {
        const body = { name: values.name.trim(), class: values.class.trim() };
        if (values.password) body.password = values.password;
        await put('/api/teacher/private-students/' + encodeURIComponent(asText(student.id)), body);
      },
    });
    if (done) {
      toast('已保存', 'success');
      this.load();
    }
  }

  async resetPasswords(ids) {
    if (!ids.length) return;
    const done = await formDialog({
      title: '重置密码（' + ids.length + ' 名学生）',
      fields: [{ name: 'newPassword', label: '新密码（可选）', type: 'password', hint: '不填则重置为系统默认密码', autocomplete: 'new-password' }],
      okLabel: '重置',
      submit: async (values) => {
        const body = { studentIds: ids };
        if (values.newPassword) body.newPassword = values.newPassword;
        return (await post('/api/teacher/private-students/reset-password', body)).message;
      },
    });
    if (done) toast(typeof done === 'string' ? done : '密码已重置', 'success');
  }

  async remove(student) {
    if (!(await confirmDialog('确定删除学生“' + (student.name || asText(student.id)) + '”吗？', { title: '删除学生', okLabel: '删除', danger: true }))) return;
    try {
      await del('/api/teacher/private-students/' + encodeURIComponent(asText(student.id)));
      toast('已删除', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    this.load();
  }

  async removeMany(ids) {
    if (!ids.length) return;
    if (!(await confirmDialog('确定删除选中的 ' + ids.length + ' 名学生吗？', { title: '删除学生', okLabel: '删除', danger: true }))) return;
    try {
      toast((await post('/api/teacher/private-students/batch-delete', { studentIds: ids })).message, 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    this.load();
  }

  async importRows() {
    const result = await formDialog({
      title: '批量导入学生',
      intro: '从表格（如 Excel）中复制几列粘贴到下面，每行一名学生，列的顺序为：学号、姓名、班级（可选）、密码（可选）。',
      wide: true,
      fields: [{ name: 'rows', label: '学生名单', type: 'textarea', rows: 10, required: true, placeholder: '2024001\t张三\t三年级1班\n2024002\t李四\t三年级1班' }],
      okLabel: '导入',
      validate: (values) => (parseRows(values.rows).some((item) => !item.id) ? '有的行缺少学号' : ''),
      submit: async (values) => {
        const items = parseRows(values.rows);
        if (!items.length) throw new Error('没有识别到学生');
        return post('/api/teacher/private-students/batch', items, { allowFailure: true });
      },
    });
    if (!result) return;
    const errors = (result.errors || []).map((item) => asText(item.id) + '：' + item.reason);
    toast(result.message + (errors.length ? '；' + errors.join('；') : ''), result.success && !errors.length ? 'success' : 'error');
    this.load();
  }
}

export default {
  async render(container, params, workspace) {
    await new StudentsView(container, workspace).render();
  },
};
