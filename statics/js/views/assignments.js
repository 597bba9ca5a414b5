// The teacher's assignments: the list, and an editor for one assignment (title, description,
// the classes that receive it, the questions with their types, the switches and the grading
// instruction). "#assignments" shows the list, "#assignments?edit=<id>" an assignment and
// "#assignments?edit=" a new one.

import { del, errorText, get, post, put } from '../api.js';
import { dataTable } from '../table.js';
import {
  button, confirmDialog, formatTime, h, placeholder, replaceChildren, toast, whileBusy,
} from '../ui.js';

const QUESTION_TYPES = [
  { value: 'single', label: '单选题', options: true, answerHint: '正确选项的字母，如 B' },
  { value: 'multiple', label: '多选题', options: true, answerHint: '全部正确选项的字母，如 ACD' },
  { value: 'judge', label: '判断题', answerHint: '正确 或 错误' },
  { value: 'blank', label: '填空题', answerHint: '标准答案，多个空用“；”分隔' },
  { value: 'short', label: '简答题', answerHint: '参考答案（可选）' },
  { value: 'file', label: '文件提交', answerHint: '对提交文件的要求（可选）' },
];

const SWITCHES = [
  { key: 'aiToolsEnabled', label: '允许使用 AI 工具', detail: '学生作答时可以使用 AI 助手' },
  { key: 'autoGradingEnabled', label: '自动批改', detail: '按下方的批改要求由 AI 自动评分' },
  { key: 'showAnswer', label: '提交后显示答案', detail: '学生提交后可以看到标准答案' },
];

function typeOf(question) {
  return QUESTION_TYPES.find((type) => type.value === question.type) || QUESTION_TYPES[0];
}

function blankAssignment() {
  return {
    title: '', description: '', classNames: [], questions: [], gradingPrompt: '',
    aiToolsEnabled: false, autoGradingEnabled: false, showAnswer: true,
  };
}

function blankQuestion(type = 'single') {
  const question = { type, content: '', answer: '', score: 10 };
  if (typeOf(question).options) question.options = ['', '', '', ''];
  return question;
}

// ------------------------------------------------------------------ list

async function renderList(container, workspace) {
  const area = h('div', { class: 'card' }, placeholder('正在加载…'));
  replaceChildren(container,
    h('div', { class: 'view-head' }, h('h2', { text: '作业' }),
      h('div', { class: 'toolbar' }, button('新建作业', () => workspace.go('assignments', { edit: '' }), 'primary', 'plus'))),
    area);
  let assignments;
  try {
    assignments = (await get('/api/assignments')).assignments || [];
  } catch (error) {
    replaceChildren(area, placeholder(errorText(error)));
    return;
  }
  if (!assignments.length) {
    replaceChildren(area, placeholder('还没有作业。点击“新建作业”布置第一份作业。'));
    return;
  }
  replaceChildren(area, dataTable({
    rowKey: (assignment) => String(assignment.id),
    records: assignments,
    columns: [
      { label: '标题', cell: (assignment) => assignment.title || '（无标题）', className: 'cell-wide' },
      { label: '班级', cell: (assignment) => (assignment.classNames || []).join('、') },
      { label: '题目', cell: (assignment) => (assignment.questions || []).length + ' 题', className: 'cell-nowrap' },
      {
        label: '设置',
        cell: (assignment) => h('div', { class: 'file-badges' }, SWITCHES.filter((item) => assignment[item.key])
          .map((item) => h('span', { class: 'badge badge-gray', text: item.label }))),
      },
      { label: '更新时间', cell: (assignment) => formatTime(assignment.updatedAt), className: 'cell-nowrap' },
      {
        label: '操作',
        className: 'cell-nowrap',
        cell: (assignment) => [
          button('编辑', () => workspace.go('assignments', { edit: assignment.id }), 'link'),
          button('删除', () => removeAssignment(assignment, workspace), 'link'),
        ],
      },
    ],
  }));
}

async function removeAssignment(assignment, workspace) {
  if (!(await confirmDialog('确定删除作业“' + (assignment.title || assignment.id) + '”吗？', { title: '删除作业', okLabel: '删除', danger: true }))) return;
  try {
    toast((await del('/api/assignments/' + encodeURIComponent(assignment.id))).message || '已删除', 'success');
  } catch (error) {
    toast(errorText(error), 'error');
  }
  workspace.go('assignments');
}

// ------------------------------------------------------------------ editor

class AssignmentEditor {
  constructor(container, workspace, id) {
    this.container = container;
    this.workspace = workspace;
    this.id = id;
  }

  async render() {
    replaceChildren(this.container, placeholder('正在加载…'));
    let classes = [];
    try {
      const [assignment, classAnswer] = await Promise.all([
        this.id ? get('/api/assignments/' + encodeURIComponent(this.id)) : Promise.resolve({ assignment: blankAssignment() }),
        get('/api/classes').catch(() => ({ classes: [] })),
      ]);
      this.draft = { ...blankAssignment(), ...JSON.parse(JSON.stringify(assignment.assignment)) };
      classes = (classAnswer.classes || []).map((record) => record.name);
    } catch (error) {
      replaceChildren(this.container, h('div', { class: 'view-head' }, h('h2', { text: '作业' })), placeholder(errorText(error)));
      return;
    }
    if (!Array.isArray(this.draft.classNames)) this.draft.classNames = [];
    if (!Array.isArray(this.draft.questions)) this.draft.questions = [];
    this.message = h('p', { class: 'form-message', attrs: { role: 'alert' } });
    this.questionArea = h('div', { class: 'question-editor-list' });
    const save = button(this.id ? '保存修改' : '创建作业', () => whileBusy(save, () => this.save(), '正在保存…'), 'primary', 'check');
    replaceChildren(this.container,
      h('div', { class: 'view-head' }, h('h2', { text: this.id ? '编辑作业' : '新建作业' }),
        h('div', { class: 'toolbar' }, button('返回列表', () => this.workspace.go('assignments'), 'plain'))),
      h('div', { class: 'grid-2' },
        h('div', null, this.basicsCard(), this.classesCard(classes)),
        h('div', null, this.settingsCard())),
      h('div', { class: 'card' },
        h('div', { class: 'card-head' }, h('h3', { text: '题目' }),
          button('添加题目', () => { this.draft.questions.push(blankQuestion()); this.showQuestions(); }, 'plain', 'plus')),
        this.questionArea),
      this.message,
      h('div', { class: 'toolbar form-footer' }, save, button('取消', () => this.workspace.go('assignments'), 'plain')));
    this.showQuestions();
  }

  textField(label, key, options = {}) {
    const control = options.rows
      ? h('textarea', { rows: options.rows, placeholder: options.placeholder || '', attrs: { 'aria-label': label } })
      : h('input', { type: 'text', placeholder: options.placeholder || '', attrs: { 'aria-label': label } });
    control.value = this.draft[key] || '';
    control.addEventListener('input', () => { this.draft[key] = control.value; });
    return h('div', { class: 'field' }, h('label', { text: label }), control,
      options.hint ? h('p', { class: 'field-hint', text: options.hint }) : null);
  }

  basicsCard() {
    return h('div', { class: 'card' }, h('h3', { text: '基本信息' }),
      this.textField('作业标题', 'title', { placeholder: '例如：第三单元 分数的认识' }),
      this.textField('作业说明', 'description', { rows: 4, placeholder: '写给学生的要求和提示' }));
  }

  classesCard(classes) {
    const chosen = new Set(this.draft.classNames);
    const names = [...classes, ...this.draft.classNames.filter((name) => !classes.includes(name))];
    const ticks = names.map((name) => {
      const box = h('input', {
        type: 'checkbox', value: name, checked: chosen.has(name),
        onChange: () => {
          if (box.checked) this.draft.classNames = [...this.draft.classNames.filter((item) => item !== name), name];
          else this.draft.classNames = this.draft.classNames.filter((item) => item !== name);
        },
      });
      return h('label', { class: 'check-item' }, box, h('span', { text: name }));
    });
    return h('div', { class: 'card' }, h('h3', { text: '布置给班级' }),
      names.length ? h('div', { class: 'check-grid', attrs: { role: 'group', 'aria-label': '班级' } }, ticks)
        : h('p', { class: 'hint', text: '你还没有被分配任教的班级，请联系管理员在“系统管理 → 班级”中设置。' }));
  }

  settingsCard() {
    const switches = SWITCHES.map((item) => {
      const box = h('input', {
        type: 'checkbox', checked: !!this.draft[item.key], attrs: { 'aria-label': item.label },
        onChange: () => { this.draft[item.key] = box.checked; },
      });
      return h('label', { class: 'switch' }, h('span', null, h('strong', { text: item.label }), h('small', { text: item.detail })), box);
    });
    return h('div', { class: 'card' }, h('h3', { text: '作业设置' }),
      h('div', { class: 'switches' }, switches),
      h('div', { style: 'margin-top:14px' },
        this.textField('批改要求', 'gradingPrompt', { rows: 5, placeholder: '例如：按步骤给分，计算正确得满分，思路正确但结果错误得一半分数', hint: '交给 AI 批改时使用的评分说明' })));
  }

  showQuestions() {
    const questions = this.draft.questions;
    replaceChildren(this.questionArea, questions.length
      ? h('ol', { class: 'question-editors' }, questions.map((question, index) => this.questionCard(question, index)))
      : placeholder('还没有题目。点击“添加题目”。'));
  }

  questionCard(question, index) {
    const type = typeOf(question);
    const typeSelect = h('select', {
      attrs: { 'aria-label': '第 ' + (index + 1) + ' 题题型' },
      onChange: () => {
        question.type = typeSelect.value;
        if (typeOf(question).options && !Array.isArray(question.options)) question.options = ['', '', '', ''];
        if (!typeOf(question).options) delete question.options;
        this.showQuestions();
      },
    }, QUESTION_TYPES.map((item) => h('option', { value: item.value, text: item.label })));
    typeSelect.value = type.value;
    const content = h('textarea', { rows: 2, placeholder: '题目内容', attrs: { 'aria-label': '第 ' + (index + 1) + ' 题题目' } });
    content.value = question.content || '';
    content.addEventListener('input', () => { question.content = content.value; });
    const answer = h('input', { type: 'text', placeholder: type.answerHint, attrs: { 'aria-label': '第 ' + (index + 1) + ' 题答案' } });
    answer.value = question.answer || '';
    answer.addEventListener('input', () => { question.answer = answer.value; });
    const score = h('input', { type: 'number', min: '0', step: '1', attrs: { 'aria-label': '第 ' + (index + 1) + ' 题分值' } });
    score.value = question.score === undefined || question.score === null ? '' : String(question.score);
    score.addEventListener('input', () => { question.score = score.value === '' ? null : Number(score.value); });
    const move = (offset) => {
      const list = this.draft.questions;
      const target = index + offset;
      if (target < 0 || target >= list.length) return;
      [list[index], list[target]] = [list[target], list[index]];
      this.showQuestions();
    };
    return h('li', { class: 'question-editor', dataset: { index: String(index) } },
      h('div', { class: 'question-head' },
        h('strong', { text: '第 ' + (index + 1) + ' 题' }), typeSelect,
        h('div', { class: 'toolbar' },
          index > 0 ? button('上移', () => move(-1), 'link') : null,
          button('', () => { this.draft.questions.splice(index, 1); this.showQuestions(); }, 'link', 'trash', '删除此题'))),
      content,
      type.options ? this.optionEditor(question, index) : null,
      h('div', { class: 'form-row' },
        h('div', { class: 'field' }, h('label', { text: '答案' }), answer),
        h('div', { class: 'field field-narrow' }, h('label', { text: '分值' }), score)));
  }

  optionEditor(question, index) {
    const letters = 'ABCDEFGHIJ';
    const list = h('div', { class: 'option-list' }, question.options.map((option, position) => {
      const input = h('input', { type: 'text', placeholder: '选项内容', attrs: { 'aria-label': '第 ' + (index + 1) + ' 题选项 ' + letters[position] } });
      input.value = option;
      input.addEventListener('input', () => { question.options[position] = input.value; });
      return h('div', { class: 'option-row' }, h('span', { class: 'option-letter', text: letters[position] }), input,
        button('', () => { question.options.splice(position, 1); this.showQuestions(); }, 'link', 'cross', '删除选项'));
    }),
    question.options.length < letters.length
      ? button('添加选项', () => { question.options.push(''); this.showQuestions(); }, 'link', 'plus') : null);
    return list;
  }

  // The record to send: options without empty lines, the rest as edited.
  body() {
    const body = JSON.parse(JSON.stringify(this.draft));
    body.title = (body.title || '').trim();
    body.questions = body.questions.map((question) => {
      const cleaned = { ...question, content: (question.content || '').trim() };
      if (Array.isArray(cleaned.options)) cleaned.options = cleaned.options.map((option) => option.trim()).filter(Boolean);
      return cleaned;
    });
    for (const key of ['id', 'createdBy', 'createdAt', 'updatedAt']) delete body[key];
    return body;
  }

  async save() {
    this.message.textContent = '';
    const body = this.body();
    if (!body.title) {
      this.message.textContent = '请填写作业标题';
      return;
    }
    if (!body.classNames.length) {
      this.message.textContent = '请至少选择一个班级';
      return;
    }
    const empty = body.questions.findIndex((question) => !question.content);
    if (empty >= 0) {
      this.message.textContent = '第 ' + (empty + 1) + ' 题还没有填写题目内容';
      return;
    }
    try {
      const answer = this.id
        ? await put('/api/assignments/' + encodeURIComponent(this.id), body)
        : await post('/api/assignments', body);
      toast(answer.message || '已保存', 'success');
      this.workspace.go('assignments');
    } catch (error) {
      this.message.textContent = errorText(error);
    }
  }
}

export default {
  async render(container, params, workspace) {
    if (params.has('edit')) await new AssignmentEditor(container, workspace, params.get('edit')).render();
    else await renderList(container, workspace);
  },
};
