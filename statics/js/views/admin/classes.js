// The school's classes: create, edit (head teacher and subject teachers picked from the teacher
// list), delete one, or tick several and delete them together. Students keep their class name
// when a class is deleted.

import { del, errorText, get, post, put } from '../../api.js';
import { dataTable } from '../../table.js';
import { button, confirmDialog, h, openDialog, placeholder, replaceChildren, toast } from '../../ui.js';
import { teacherSelect, teacherTicks, userNameOf } from './teacher_choice.js';

// Keys of a class record that the form sets; other stored keys are sent back unchanged.
const FORM_KEYS = ['name', 'headTeacher', 'subjectTeachers', 'grade', 'description'];

class ClassesTab {
  constructor(container) {
    this.container = container;
    this.selection = new Set();
    this.list = h('div', null, placeholder('正在加载…'));
    this.batchBar = h('div', { class: 'toolbar selection-bar', hidden: true });
  }

  async render() {
    replaceChildren(this.container, h('div', { class: 'card' },
      h('div', { class: 'card-head' }, h('h3', { text: '班级' }),
        button('新建班级', () => this.openForm(null), 'primary', 'plus')),
      this.batchBar, this.list));
    await this.load();
  }

  async load() {
    this.selection.clear();
    try {
      const [classes, teachers, students] = await Promise.all([
        get('/api/classes'), get('/api/admin/teachers'), get('/api/students')]);
      this.classes = classes.classes || [];
      this.teachers = teachers.teachers || [];
      this.counts = new Map();
      for (const student of students.students || []) {
        this.counts.set(student.class, (this.counts.get(student.class) || 0) + 1);
      }
    } catch (error) {
      replaceChildren(this.list, placeholder(errorText(error)));
      return;
    }
    this.showTable();
  }

  showTable() {
    this.updateBatchBar();
    replaceChildren(this.list, this.classes.length ? dataTable({
      rowKey: (record) => record.name,
      records: this.classes,
      selection: this.selection,
      onSelect: () => this.updateBatchBar(),
      columns: [
        { label: '班级名称', cell: (record) => record.name, className: 'cell-nowrap' },
        { label: '年级', cell: (record) => record.grade || '' },
        { label: '班主任', cell: (record) => record.headTeacher || '未设置' },
        { label: '任课教师', cell: (record) => (record.subjectTeachers || []).join('、'), className: 'cell-wide' },
        { label: '学生数', cell: (record) => String(this.counts.get(record.name) || 0) },
        {
          label: '操作',
          className: 'cell-nowrap',
          cell: (record) => [button('编辑', () => this.openForm(record), 'link'), button('删除', () => this.removeOne(record), 'link')],
        },
      ],
    }) : placeholder('还没有班级。点击“新建班级”。'));
  }

  updateBatchBar() {
    const count = this.selection.size;
    this.batchBar.hidden = count === 0;
    if (!count) return;
    replaceChildren(this.batchBar, h('strong', { text: '已选 ' + count + ' 个班级' }),
      button('批量删除', () => this.removeMany(Array.from(this.selection)), 'danger', 'trash'));
  }

  // The create (record null) and edit form.
  async openForm(record) {
    const message = h('p', { class: 'form-message', attrs: { role: 'alert' } });
    const nameInput = h('input', { type: 'text', value: record ? record.name : '', readOnly: !!record, attrs: { 'aria-label': '班级名称' } });
    const gradeInput = h('input', { type: 'text', value: record ? record.grade || '' : '', attrs: { 'aria-label': '年级' } });
    const head = record && record.headTeacher && record.headTeacher !== '未设置' ? userNameOf(record.headTeacher, this.teachers) : '';
    const headSelect = teacherSelect(this.teachers, head, { attrs: { 'aria-label': '班主任' } });
    const ticks = teacherTicks(this.teachers, (record ? record.subjectTeachers || [] : []).map((name) => userNameOf(name, this.teachers)));
    const field = (text, control, hint) => h('div', { class: 'field' }, h('label', { text }), control,
      hint ? h('p', { class: 'field-hint', text: hint }) : null);
    const form = h('form', { class: 'dialog-form', onSubmit: (event) => event.preventDefault() },
      field('班级名称', nameInput, record ? '班级名称创建后不能修改' : '例如：三年级1班'),
      field('年级（可选）', gradeInput),
      field('班主任', headSelect),
      field('任课教师', ticks, '勾选在这个班上课的老师；他们会在自己的工作台看到这个班'),
      message);
    await openDialog({
      title: record ? '编辑班级：' + record.name : '新建班级',
      body: form,
      wide: true,
      actions: [
        { label: '取消', value: null },
        {
          label: record ? '保存' : '创建',
          kind: 'primary',
          onClick: async () => {
            const name = nameInput.value.trim();
            if (!name) {
              message.textContent = '请填写班级名称';
              return false;
            }
            const body = { ...this.keptKeys(record), name, headTeacher: headSelect.value, subjectTeachers: ticks.chosenNames() };
            if (gradeInput.value.trim()) body.grade = gradeInput.value.trim();
            else delete body.grade;
            try {
              const answer = record
                ? await put('/api/classes/' + encodeURIComponent(record.name), body)
                : await post('/api/classes', body);
              toast(answer.message || '已保存', 'success');
              return true;
            } catch (error) {
              message.textContent = errorText(error);
              return false;
            }
          },
        },
      ],
    });
    await this.load();
  }

  // The stored keys of a class that the form does not show; an update replaces the whole
  // record, so they are sent back. The list's made-up `id` is not stored.
  keptKeys(record) {
    if (!record) return {};
    const kept = {};
    for (const [key, value] of Object.entries(record)) {
      if (!FORM_KEYS.includes(key) && key !== 'id') kept[key] = value;
    }
    return kept;
  }

  async removeOne(record) {
    const text = '确定删除班级“' + record.name + '”吗？班级中的学生会保留原来的班级名称。';
    if (!(await confirmDialog(text, { title: '删除班级', okLabel: '删除', danger: true }))) return;
    try {
      // The batch route also serves the one class whose name the single-class route cannot reach.
      const answer = record.name === 'batch-delete'
        ? await del('/api/classes/batch-delete', { classNames: [record.name] })
        : await del('/api/classes/' + encodeURIComponent(record.name));
      toast(answer.message || '已删除', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.load();
  }

  async removeMany(names) {
    if (!names.length) return;
    const text = '确定删除选中的 ' + names.length + ' 个班级吗？\n' + names.join('、');
    if (!(await confirmDialog(text, { title: '批量删除班级', okLabel: '删除', danger: true }))) return;
    try {
      const answer = await del('/api/classes/batch-delete', { classNames: names });
      toast(answer.message, answer.errorCount ? 'error' : 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.load();
  }
}

export default {
  async render(container) {
    await new ClassesTab(container).render();
  },
};
