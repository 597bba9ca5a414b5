// The school's student roster: list (filtered by class), add one, import rows pasted from a
// spreadsheet, delete. Roster students belong to a class by its name; students who sign in
// are each teacher's own students, kept under "我的学生".

import { del, errorText, get, post } from '../../api.js';
import { parseRows } from '../../pasted_rows.js';
import { dataTable } from '../../table.js';
import {
  asText, button, confirmDialog, formDialog, h, placeholder, replaceChildren, toast,
} from '../../ui.js';

const ALL = '';

class RosterTab {
  constructor(container) {
    this.container = container;
    this.filter = ALL;
    this.list = h('div', null, placeholder('正在加载…'));
    this.classFilter = h('select', { attrs: { 'aria-label': '按班级筛选' }, onChange: () => { this.filter = this.classFilter.value; this.showTable(); } });
  }

  async render() {
    replaceChildren(this.container, h('div', { class: 'card' },
      h('div', { class: 'card-head' }, h('h3', { text: '学生名册' }),
        h('div', { class: 'toolbar' },
          this.classFilter,
          button('添加学生', () => this.add(), 'primary', 'plus'),
          button('粘贴导入', () => this.importRows(), 'plain', 'upload'))),
      this.list));
    await this.load();
  }

  async load() {
    try {
      const [students, classes] = await Promise.all([get('/api/students'), get('/api/classes')]);
      this.students = students.students || [];
      this.classNames = (classes.classes || []).map((record) => record.name);
    } catch (error) {
      replaceChildren(this.list, placeholder(errorText(error)));
      return;
    }
    const names = new Set([...this.classNames, ...this.students.map((student) => student.class).filter(Boolean)]);
    replaceChildren(this.classFilter, h('option', { value: ALL, text: '全部班级' }),
      Array.from(names).map((name) => h('option', { value: name, text: name })));
    this.classFilter.value = names.has(this.filter) ? this.filter : ALL;
    this.filter = this.classFilter.value;
    this.showTable();
  }

  showTable() {
    const shown = this.students.filter((student) => this.filter === ALL || student.class === this.filter);
    replaceChildren(this.list, shown.length ? dataTable({
      rowKey: (student) => asText(student.id),
      records: shown,
      columns: [
        { label: '学号', cell: (student) => asText(student.id), className: 'cell-nowrap' },
        { label: '姓名', cell: (student) => student.name || '' },
        { label: '班级', cell: (student) => student.class || '' },
        { label: '操作', cell: (student) => button('删除', () => this.remove(student), 'link'), className: 'cell-nowrap' },
      ],
    }) : placeholder(this.students.length ? '这个班级还没有学生' : '名册中还没有学生。点击“添加学生”或“粘贴导入”。'),
    h('p', { class: 'hint', text: '显示 ' + shown.length + ' 名，共 ' + this.students.length + ' 名学生' }));
  }

  classOptions(chosen = '') {
    const names = this.classNames.includes(chosen) || !chosen ? this.classNames : [...this.classNames, chosen];
    return [{ value: '', label: '（按每行填写的班级）' }, ...names.map((name) => ({ value: name, label: name }))];
  }

  async add() {
    const done = await formDialog({
      title: '添加学生',
      fields: [
        { name: 'id', label: '学号', required: true },
        { name: 'name', label: '姓名', required: true },
        { name: 'class', label: '班级', type: 'select', value: this.filter, options: [{ value: '', label: '未分配班级' }, ...this.classNames.map((name) => ({ value: name, label: name }))] },
        { name: 'password', label: '密码（可选）', type: 'password', hint: '不填则使用系统默认学生密码', autocomplete: 'new-password' },
      ],
      okLabel: '添加',
      submit: async (values) => {
        const body = { id: values.id.trim(), name: values.name.trim() };
        if (values.class) body.class = values.class;
        if (values.password) body.password = values.password;
        return (await post('/api/students', body)).message;
      },
    });
    if (!done) return;
    toast(typeof done === 'string' ? done : '已添加', 'success');
    await this.load();
  }

  async importRows() {
    const done = await formDialog({
      title: '粘贴导入学生',
      intro: '从表格中复制几列粘贴到下面，每行一名学生，列的顺序为：学号、姓名、班级（可选）、密码（可选）。名册中已有的学号会被新的一行整体替换。',
      wide: true,
      fields: [
        { name: 'rows', label: '学生名单', type: 'textarea', rows: 10, required: true, placeholder: '2024001\t张三\t三年级1班\n2024002\t李四\t三年级1班' },
        { name: 'class', label: '统一班级', type: 'select', value: this.filter, options: this.classOptions(this.filter), hint: '选择后，没有填写班级的行都放进这个班级' },
      ],
      okLabel: '导入',
      validate: (values) => {
        const items = parseRows(values.rows);
        if (!items.length) return '没有识别到学生';
        return items.some((item) => !item.id) ? '有的行缺少学号' : '';
      },
      submit: async (values) => {
        const items = parseRows(values.rows).map((item) => {
          const entry = { ...item };
          if (!entry.name) delete entry.name;
          if (!entry.class && values.class) entry.class = values.class;
          return entry;
        });
        return (await post('/api/students/batch', items)).message;
      },
    });
    if (!done) return;
    toast(typeof done === 'string' ? done : '已导入', 'success');
    await this.load();
  }

  async remove(student) {
    const text = '确定从名册中删除学生“' + (student.name || asText(student.id)) + '”（' + asText(student.id) + '）吗？';
    if (!(await confirmDialog(text, { title: '删除学生', okLabel: '删除', danger: true }))) return;
    try {
      toast((await del('/api/students/' + encodeURIComponent(asText(student.id)))).message || '已删除', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.load();
  }
}

export default {
  async render(container) {
    await new RosterTab(container).render();
  },
};
