// The data view: the teacher's activities, and for one activity its submissions (newest
// first, paged, filtered by student), a chart per question, deletion of chosen records, a CSV
// export and the analysis text for an outside AI chat.

import { encodePath, errorText, get, getText, post } from '../api.js';
import { accessKey } from '../access_key.js';
import { barChart } from '../chart_loader.js';
import { own } from '../site.js';
import {
  answerFields, answerKeys, distributions, questionOptions, questionTitle, toCsv, valueText,
} from '../submission_fields.js';
import {
  button, confirmDialog, copyWithToast, downloadBlob, formatTime, h, placeholder, replaceChildren, toast,
  whileBusy,
} from '../ui.js';

const PAGE_SIZE = 20;
const ALL_RECORDS = 100000;
const HIDDEN_FOLDERS = new Set(['data', 'uploads']);

// Adds the options that nobody chose (from the task's stored options, "A. 杜甫" gives "A"), so
// that a chart shows every choice of the question.
function withAllOptions(group, options) {
  const letters = options.map((option) => String(option).split(/[.、\s]/)[0]).filter(Boolean);
  if (!letters.length || !group.labels.every((label) => letters.includes(label))) return;
  group.counts = letters.map((letter) => group.counts[group.labels.indexOf(letter)] || 0);
  group.labels = letters;
}

// ------------------------------------------------------------ activity list

async function activities() {
  const [tasks, dataFolders] = await Promise.all([
    get('/api/teacher/tasks'),
    get('/api/teacher/files', own({ path: 'data' })).catch(() => ({ items: [] })),
  ]);
  const withData = new Set((dataFolders.items || []).filter((item) => item.type === 'dir').map((item) => item.name));
  const list = (tasks.tasks || [])
    .filter((task) => !HIDDEN_FOLDERS.has(task.name) && !task.name.startsWith('.'))
    .map((task) => ({ name: task.name, meta: task.meta || {}, hasData: withData.has(task.name), folder: true }));
  // Data can also arrive for an activity whose folder lies deeper or was renamed.
  for (const name of withData) {
    if (!list.some((task) => task.name === name)) list.push({ name, meta: {}, hasData: true, folder: false });
  }
  return list.sort((a, b) => Number(b.hasData) - Number(a.hasData) || a.name.localeCompare(b.name, 'zh-CN'));
}

async function renderList(container, workspace) {
  const area = h('div', { class: 'task-grid' }, placeholder('正在加载…'));
  replaceChildren(container,
    h('div', { class: 'view-head' }, h('h2', { text: '数据' })),
    h('p', { class: 'hint', text: '学生在活动网页中提交的答案按活动（文件夹名）归档。选择一个活动查看数据、图表和分析。' }),
    area);
  try {
    const list = await activities();
    replaceChildren(area, list.length ? list.map((task) => h('button', {
      type: 'button', class: 'task-card', onClick: () => workspace.go('data', { task: task.name }),
    },
    h('strong', { text: task.name }),
    h('span', { class: 'hint', text: task.meta.description || (task.folder ? '活动文件夹' : '仅有数据（没有同名文件夹）') }),
    h('span', null, task.hasData ? h('span', { class: 'badge badge-green', text: '有提交数据' }) : h('span', { class: 'badge badge-gray', text: '暂无数据' }),
      ' ', task.meta.public ? h('span', { class: 'badge', text: '公开' }) : null))) : placeholder('还没有活动。先在“我的文件”中新建文件夹并放入网页。'));
  } catch (error) {
    replaceChildren(area, placeholder(errorText(error)));
  }
}

// ------------------------------------------------------------ one activity

class ActivityData {
  constructor(container, task, workspace) {
    this.container = container;
    this.task = task;
    this.workspace = workspace;
    this.teacher = workspace.teacher.teacher;
    this.offset = 0;
    this.student = '';
    this.selection = new Set();
    this.charts = [];
  }

  async render() {
    this.summary = h('div', { class: 'stat-row' });
    this.studentInput = h('input', { type: 'search', placeholder: '按学号筛选', attrs: { 'aria-label': '按学号筛选' } });
    this.tableArea = h('div', null, placeholder('正在加载…'));
    this.chartArea = h('div', { class: 'chart-grid' });
    this.analysisArea = h('div');
    const filter = h('form', { class: 'input-with-button', onSubmit: (event) => { event.preventDefault(); this.filter(); } },
      this.studentInput, button('筛选', () => this.filter(), 'plain', 'search'));
    replaceChildren(this.container,
      h('div', { class: 'view-head' },
        button('', () => this.workspace.go('data'), 'link', 'home', '返回活动列表'),
        h('h2', { text: '数据：' + this.task }),
        h('div', { class: 'toolbar' },
          button('刷新', () => this.refresh(), 'plain', 'refresh'),
          button('导出 CSV', (event) => this.exportCsv(event.currentTarget), 'plain', 'download'),
          button('清空数据', () => this.clearData(), 'danger', 'trash'))),
      this.summary,
      h('div', { class: 'card' },
        h('div', { class: 'card-head' }, h('h3', { text: '提交记录' }), filter),
        this.tableArea),
      h('div', { class: 'card' }, h('h3', { text: '答案分布' }), this.chartArea),
      h('div', { class: 'card' },
        h('div', { class: 'card-head' }, h('h3', { text: '交给 AI 分析' }),
          button('生成分析文本', (event) => this.analysis(event.currentTarget), 'plain', 'sparkles')),
        h('p', { class: 'hint', text: '生成的文本包含全部提交数据和分析要求，复制后粘贴到任意 AI 对话中即可得到分析报告网页。' }),
        this.analysisArea));
    await this.refresh();
  }

  async refresh() {
    this.selection.clear();
    await Promise.all([this.loadPage(), this.loadAll()]);
  }

  filter() {
    this.student = this.studentInput.value.trim();
    this.offset = 0;
    this.selection.clear();
    this.loadPage();
  }

  query(limit, offset, student) {
    return { teacher: this.teacher, activity_id: this.task, limit, offset, student_id: student || undefined };
  }

  // ---------------------------------------------------------- table

  async loadPage() {
    try {
      const answer = await get('/api/submissions', this.query(PAGE_SIZE, this.offset, this.student));
      if (answer.total > 0 && this.offset >= answer.total) {
        this.offset = Math.max(0, Math.floor((answer.total - 1) / PAGE_SIZE) * PAGE_SIZE);
        return this.loadPage();
      }
      this.showTable(answer.submissions || [], answer.total || 0);
    } catch (error) {
      replaceChildren(this.tableArea, placeholder(errorText(error)));
    }
    return undefined;
  }

  showTable(records, total) {
    if (!records.length) {
      replaceChildren(this.tableArea, placeholder(this.student ? '没有该学号的提交记录' : '还没有提交记录。把活动网页的链接发给学生，提交后会显示在这里。'));
      return;
    }
    const keys = answerKeys(records);
    const header = h('tr', null, h('th', null, ''), h('th', { text: '提交时间' }), h('th', { text: '学号' }),
      keys.map((key) => h('th', { text: key })), h('th', { text: '附件' }));
    const rows = records.map((record) => {
      const box = h('input', {
        type: 'checkbox', checked: this.selection.has(record._filename), attrs: { 'aria-label': '选择 ' + valueText(record.student_id) + ' 的记录' },
        onChange: () => {
          if (box.checked) this.selection.add(record._filename);
          else this.selection.delete(record._filename);
          this.showDeleteButton();
        },
      });
      const values = new Map(answerFields(record));
      return h('tr', { dataset: { filename: record._filename } }, h('td', null, box),
        h('td', { class: 'cell-nowrap', text: formatTime(record._server_timestamp) }),
        h('td', { class: 'cell-nowrap', text: valueText(record.student_id) }),
        keys.map((key) => h('td', { class: 'cell-wide', text: valueText(values.get(key)) })),
        h('td', null, (record._files || []).map((file) => h('div', null,
          h('a', { href: encodeURI(file.url || ''), target: '_blank', rel: 'noopener', text: file.original_name || file.saved_name })))));
    });
    this.deleteButton = button('删除所选记录', () => this.deleteSelected(), 'danger', 'trash');
    const pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
    const page = Math.floor(this.offset / PAGE_SIZE) + 1;
    const previous = button('上一页', () => { this.offset = Math.max(0, this.offset - PAGE_SIZE); this.loadPage(); }, 'plain');
    const next = button('下一页', () => { this.offset += PAGE_SIZE; this.loadPage(); }, 'plain');
    previous.disabled = page <= 1;
    next.disabled = page >= pages;
    replaceChildren(this.tableArea,
      h('div', { class: 'table-wrap' }, h('table', { class: 'data-table' }, h('thead', null, header), h('tbody', null, rows))),
      h('div', { class: 'pager' }, this.deleteButton,
        h('span', { text: '共 ' + total + ' 条，第 ' + page + ' / ' + pages + ' 页' }), previous, next));
    this.showDeleteButton();
  }

  showDeleteButton() {
    if (!this.deleteButton) return;
    this.deleteButton.hidden = this.selection.size === 0;
    this.deleteButton.querySelector('span').textContent = '删除所选记录（' + this.selection.size + '）';
  }

  async deleteSelected() {
    const filenames = Array.from(this.selection);
    if (!filenames.length) return;
    if (!(await confirmDialog('确定删除选中的 ' + filenames.length + ' 条提交记录及其附件吗？删除后无法恢复。',
      { title: '删除记录', okLabel: '删除', danger: true }))) return;
    try {
      const answer = await post('/api/submissions/delete', { teacher: this.teacher, activity_id: this.task, filenames });
      if (answer.errors && answer.errors.length) toast(answer.message + '；' + answer.errors.join('；'), 'error');
      else toast(answer.message, 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.refresh();
  }

  async clearData() {
    const body = h('div', null,
      h('p', { class: 'dialog-text', text: '“清空数据”删除本活动的全部提交记录和学生上传的附件，活动网页保留。' }),
      h('p', { class: 'dialog-text', text: '此操作无法恢复。' }));
    if (!(await confirmDialog(body, { title: '清空“' + this.task + '”的数据', okLabel: '清空', danger: true }))) return;
    try {
      const answer = await post('/api/teacher/files/batch-delete',
        own({ paths: ['data/' + this.task, 'uploads/' + this.task] }), { allowFailure: true });
      toast(answer.successCount > 0 ? '已清空' : '没有可删除的数据', answer.successCount > 0 ? 'success' : 'info');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    await this.refresh();
  }

  // ---------------------------------------------------------- summary, charts and export

  async allRecords() {
    const answer = await get('/api/submissions', this.query(ALL_RECORDS, 0, ''));
    return answer.submissions || [];
  }

  async loadAll() {
    for (const chart of this.charts) chart.destroy();
    this.charts = [];
    replaceChildren(this.chartArea, placeholder('正在统计…'));
    let records;
    let meta = {};
    try {
      [records, meta] = await Promise.all([this.allRecords(), this.taskMeta()]);
    } catch (error) {
      replaceChildren(this.chartArea, placeholder(errorText(error)));
      return;
    }
    const students = new Set(records.map((record) => valueText(record.student_id)));
    replaceChildren(this.summary,
      this.stat(records.length, '提交次数'),
      this.stat(students.size, '提交学生数'),
      this.stat(records.length ? formatTime(records[0]._server_timestamp) : '—', '最近提交'));
    const groups = distributions(records);
    if (!groups.length) {
      replaceChildren(this.chartArea, placeholder(records.length ? '没有可以统计的选择题答案' : '暂无数据'));
      return;
    }
    replaceChildren(this.chartArea);
    for (const group of groups) {
      const title = questionTitle(group.key, meta.questions);
      withAllOptions(group, questionOptions(group.key, meta.options));
      const canvas = h('canvas', { attrs: { role: 'img', 'aria-label': group.key + ' 的答案分布' } });
      this.chartArea.appendChild(h('div', { class: 'chart-box', dataset: { key: group.key } },
        h('h4', { text: (title ? title + '（' + group.key + '）' : group.key) + ' · ' + group.answered + ' 人作答' }),
        h('div', { class: 'chart-canvas' }, canvas)));
      try {
        this.charts.push(await barChart(canvas, group.labels, group.counts, '人数'));
      } catch (error) {
        replaceChildren(this.chartArea, placeholder(errorText(error)));
        return;
      }
    }
  }

  async taskMeta() {
    try {
      return (await get('/api/teacher/tasks/' + encodePath(this.task))).meta || {};
    } catch (error) {
      return {};
    }
  }

  stat(value, label) {
    return h('div', { class: 'stat' }, h('b', { text: String(value) }), h('span', { text: label }));
  }

  async exportCsv(control) {
    await whileBusy(control, async () => {
      try {
        const records = await this.allRecords();
        if (!records.length) {
          toast('暂无数据可导出');
          return;
        }
        downloadBlob(new Blob([toCsv(records)], { type: 'text/csv;charset=utf-8' }), this.task + '_提交数据.csv');
      } catch (error) {
        toast(errorText(error), 'error');
      }
    }, '正在导出…');
  }

  async analysis(control) {
    await whileBusy(control, async () => {
      try {
        const key = await accessKey(this.workspace.teacher);
        if (!key) return;
        const text = await getText('/api/data/' + encodeURIComponent(key) + '/' + encodeURIComponent(this.task) + '/alldata');
        const area = h('textarea', { class: 'analysis-text', readOnly: true, value: text, attrs: { 'aria-label': '分析文本' } });
        replaceChildren(this.analysisArea, area,
          h('div', { class: 'toolbar', style: 'margin-top:8px' },
            button('复制全部', () => copyWithToast(text, '分析文本'), 'primary', 'copy'),
            h('span', { class: 'hint', text: '共 ' + text.length + ' 字' })));
      } catch (error) {
        replaceChildren(this.analysisArea, h('p', { class: 'form-message', text: errorText(error) }));
      }
    }, '正在生成…');
  }
}

export default {
  async render(container, params, workspace) {
    const task = params.get('task');
    if (!task) {
      await renderList(container, workspace);
      return;
    }
    await new ActivityData(container, task, workspace).render();
  },
};
