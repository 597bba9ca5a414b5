// Page templates: ready-made page requests that teachers pick in the AI studio. Administrators
// create, edit and delete them here.

import { del, errorText, get, post, put } from '../../api.js';
import { button, confirmDialog, formDialog, h, placeholder, replaceChildren, toast } from '../../ui.js';

const DIFFICULTIES = ['简单', '中等', '困难'];
const CATEGORY_LABELS = { regular: '常规' };

function templateFields(template = {}) {
  const difficulty = template.difficulty || '中等';
  const difficulties = DIFFICULTIES.includes(difficulty) ? DIFFICULTIES : [...DIFFICULTIES, difficulty];
  return [
    { name: 'name', label: '模板名称', value: template.name || '', required: true },
    { name: 'description', label: '简介', value: template.description || '' },
    { name: 'subject', label: '学科', value: template.subject || '' },
    { name: 'difficulty', label: '难度', type: 'select', value: difficulty, options: difficulties.map((value) => ({ value, label: value })) },
    { name: 'category', label: '分类', value: template.category || 'regular', hint: '常规模板填 regular' },
    { name: 'content', label: '页面需求（交给 AI 的描述）', type: 'textarea', rows: 8, value: template.content || '', required: true },
  ];
}

class PageTemplatesTab {
  constructor(container) {
    this.container = container;
    this.list = h('div', null, placeholder('正在加载…'));
  }

  async render() {
    replaceChildren(this.container, h('div', { class: 'card' },
      h('div', { class: 'card-head' }, h('h3', { text: '页面模板' }),
        button('新建模板', () => this.create(), 'primary', 'plus')),
      h('p', { class: 'hint', text: '老师在“AI 工作室”中点选模板，即可把它的页面需求填入生成框。' }),
      this.list));
    await this.load();
  }

  async load() {
    let templates;
    try {
      templates = (await get('/api/page-templates')).pageTemplates || [];
    } catch (error) {
      replaceChildren(this.list, placeholder(errorText(error)));
      return;
    }
    replaceChildren(this.list, templates.length
      ? h('ul', { class: 'record-list' }, templates.map((template) => h('li', { class: 'record', dataset: { id: String(template.id || '') } },
        h('div', { class: 'record-main' },
          h('strong', { class: 'record-title', text: template.name || '（未命名）' }),
          h('div', { class: 'file-badges' },
            template.subject ? h('span', { class: 'badge', text: template.subject }) : null,
            h('span', { class: 'badge badge-gray', text: template.difficulty || '中等' }),
            h('span', { class: 'badge badge-gray', text: CATEGORY_LABELS[template.category || 'regular'] || template.category })),
          template.description ? h('p', { class: 'record-text', text: template.description }) : null,
          h('p', { class: 'record-text hint', text: template.content || '' })),
        h('div', { class: 'record-actions' },
          button('编辑', () => this.edit(template), 'link'),
          button('删除', () => this.remove(template), 'link')))))
      : placeholder('还没有页面模板'));
  }

  async create() {
    const done = await formDialog({
      title: '新建页面模板',
      wide: true,
      fields: templateFields(),
      okLabel: '创建',
      submit: async (values) => (await post('/api/page-templates', values)).message,
    });
    if (!done) return;
    toast(typeof done === 'string' ? done : '已创建', 'success');
    await this.load();
  }

  async edit(template) {
    const done = await formDialog({
      title: '编辑模板：' + (template.name || template.id),
      wide: true,
      fields: templateFields(template),
      okLabel: '保存',
      submit: async (values) => (await put('/api/page-templates/' + encodeURIComponent(template.id), values)).message,
    });
    if (!done) return;
    toast(typeof done === 'string' ? done : '已保存', 'success');
    await this.load();
  }

  async remove(template) {
    if (!(await confirmDialog('确定删除页面模板“' + (template.name || template.id) + '”吗？', { title: '删除模板', okLabel: '删除', danger: true }))) return;
    try {
      toast((await del('/api/page-templates/' + encodeURIComponent(template.id))).message || '已删除', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.load();
  }
}

export default {
  async render(container) {
    await new PageTemplatesTab(container).render();
  },
};
