// The AI studio: page generation (by file name, or named automatically with a whole reference
// folder), image generation, question extraction for a task, copying a page into another
// activity and re-pointing pages after a folder rename. Generations take minutes, so each runs
// as a job that keeps going while the teacher uses other views; the job list shows its waiting
// time and, at the end, a link to the result.

import { encodePath, errorText, get, post } from '../api.js';
import { repointPages } from '../activity_ids.js';
import { baseName, isPage, joinPath, own, parentPath, pickFiles, pickFolder } from '../site.js';
import {
  button, formatDuration, h, icon, placeholder, replaceChildren, toast, whileBusy,
} from '../ui.js';

// Jobs live as long as the page, across visits of this view.
const jobs = [];
let jobCounter = 0;
let jobArea = null;
let workspaceRef = null;
let ticker = null;

function runningCount() {
  return jobs.filter((job) => job.state === 'running').length;
}

function refreshJobs() {
  if (workspaceRef) workspaceRef.setBadge('ai', runningCount());
  if (!jobArea || !jobArea.isConnected) return;
  replaceChildren(jobArea, jobs.length
    ? h('ul', { class: 'job-list' }, jobs.map(jobRow))
    : placeholder('还没有生成任务。生成通常需要 1 到 5 分钟，期间可以切换到其他页面。'));
}

function jobRow(job) {
  const elapsed = (job.finished || Date.now()) - job.started;
  const marker = job.state === 'running' ? h('span', { class: 'spinner', attrs: { 'aria-hidden': 'true' } })
    : icon(job.state === 'done' ? 'check' : 'cross');
  const detail = job.state === 'running'
    ? '正在生成，已等待 ' + formatDuration(elapsed) + '…请保持本页打开'
    : (job.state === 'done' ? '完成，用时 ' + formatDuration(elapsed) : '失败：' + job.message);
  return h('li', { class: 'job is-' + job.state, dataset: { job: String(job.id) } },
    marker, h('span', { class: 'job-title', text: job.title }),
    h('span', { class: 'job-detail', text: detail }),
    job.link ? h('span', { class: 'job-detail' },
      h('a', { href: job.link, target: '_blank', rel: 'noopener', class: 'job-link', text: job.linkLabel || '打开结果' })) : null,
    job.image ? h('img', { class: 'preview-image', src: job.image, alt: job.title, style: 'grid-column:2' }) : null);
}

// Starts `work` (a promise-giving function resolving to {link, linkLabel, image, message}).
function runJob(title, work) {
  const job = { id: ++jobCounter, title, state: 'running', started: Date.now() };
  jobs.unshift(job);
  refreshJobs();
  if (!ticker) {
    ticker = setInterval(() => {
      if (!runningCount()) {
        clearInterval(ticker);
        ticker = null;
      }
      refreshJobs();
    }, 1000);
  }
  work().then((result) => {
    Object.assign(job, result || {}, { state: 'done' });
    toast('“' + title + '”已完成', 'success');
  }).catch((error) => {
    Object.assign(job, { state: 'failed', message: errorText(error) });
    toast('“' + title + '”失败：' + errorText(error), 'error');
  }).finally(() => {
    job.finished = Date.now();
    refreshJobs();
  });
}

function shortTitle(text) {
  const clean = text.replace(/\s+/g, ' ').trim();
  return clean.length > 24 ? clean.slice(0, 24) + '…' : clean;
}

// A text input with a "选择…" button that opens a picker.
function pickerInput(name, placeholderText, pick) {
  const input = h('input', { type: 'text', name, placeholder: placeholderText, autocomplete: 'off' });
  const choose = button('选择…', async () => {
    const value = await pick(input.value.trim());
    if (value !== null && value !== undefined) input.value = value;
  }, 'plain', 'folder');
  return { input, element: h('div', { class: 'input-with-button' }, input, choose) };
}

let fieldCounter = 0;

// A labelled field; the label names the control (or the first input inside a composite one).
function labelled(label, control, hint) {
  const target = control.matches('input, select, textarea') ? control : control.querySelector('input, select, textarea');
  const labelElement = h('label', { text: label });
  if (target) {
    if (!target.id) target.id = 'ai-field-' + (++fieldCounter);
    labelElement.htmlFor = target.id;
  }
  return h('div', { class: 'field' }, labelElement, control, hint ? h('p', { class: 'field-hint', text: hint }) : null);
}

const folderPicker = (title) => (current) => pickFolder({ title, start: current || '' });
const pagePicker = (title) => async (current) => {
  const paths = await pickFiles({ title, start: current ? parentPath(current) : '', multiple: false, filter: isPage });
  return paths && paths.length ? paths[0] : null;
};

// ------------------------------------------------------------ page generation

function pageCard(teacher) {
  const prompt = h('textarea', { name: 'prompt', rows: 5, placeholder: '例如：做一个“分数的加减法”课堂小测，5道单选题，提交后显示得分。' });
  const target = pickerInput('targetFolder', '例如：分数小测', folderPicker('保存到哪个文件夹'));
  const fileName = h('input', { type: 'text', name: 'fileName', value: 'index.html', autocomplete: 'off' });
  const references = [];
  const referenceChips = h('div', { class: 'chip-list' });
  const referenceFolder = pickerInput('folderPath', '不引用文件夹', folderPicker('引用哪个文件夹中的全部文件'));
  const mode = h('select', { name: 'mode' },
    h('option', { value: 'page', text: '指定文件名' }),
    h('option', { value: 'folder', text: '自动命名（可引用整个文件夹）' }));
  const fileNameField = labelled('文件名', fileName, '系统会在文件名后加上模型标记，例如 index_-plus.html');
  const folderField = labelled('引用文件夹（可选）', referenceFolder.element, '该文件夹中的全部文件都会作为参考；选了参考文件时以参考文件为准');
  const templateArea = h('div', { class: 'template-list' });
  const message = h('p', { class: 'form-message' });

  const showReferences = () => replaceChildren(referenceChips, references.length
    ? references.map((path, index) => h('span', { class: 'chip' }, h('span', { text: path, title: path }),
      h('button', { type: 'button', text: '×', attrs: { 'aria-label': '移除 ' + path }, onClick: () => { references.splice(index, 1); showReferences(); } })))
    : h('span', { class: 'hint', text: '未选择参考文件' }));
  const showMode = () => {
    fileNameField.hidden = mode.value !== 'page';
    folderField.hidden = mode.value !== 'folder';
  };
  mode.addEventListener('change', showMode);
  showReferences();
  showMode();

  get('/api/page-templates').then((answer) => {
    const templates = answer.pageTemplates || [];
    replaceChildren(templateArea, templates.length ? templates.map((template) => h('button', {
      type: 'button', class: 'template-chip', text: template.name, title: template.description || '',
      onClick: () => { prompt.value = template.content || ''; prompt.focus(); },
    })) : null);
  }).catch(() => {});

  const generate = h('button', { type: 'submit', class: 'btn btn-primary' }, icon('sparkles'), h('span', { text: '开始生成' }));
  const form = h('form', {
    onSubmit: (event) => {
      event.preventDefault();
      message.textContent = '';
      const values = {
        prompt: prompt.value,
        targetFolder: target.input.value.trim(),
        fileName: fileName.value.trim(),
        folderPath: referenceFolder.input.value.trim(),
      };
      if (!values.prompt.trim()) { message.textContent = '请描述要生成的网页'; return; }
      if (!values.targetFolder) { message.textContent = '请填写保存文件夹'; return; }
      if (mode.value === 'page' && !values.fileName) { message.textContent = '请填写文件名'; return; }
      const selected = references.slice();
      if (mode.value === 'page') {
        runJob('网页：' + shortTitle(values.prompt), async () => {
          const answer = await post('/api/ai/generate-page', {
            prompt: values.prompt, targetFolder: values.targetFolder, fileName: values.fileName, referenceFiles: selected,
          });
          return { link: answer.fileUrl, linkLabel: '打开生成的网页 ' + baseName(answer.fileUrl || '') };
        });
      } else {
        runJob('网页：' + shortTitle(values.prompt), async () => {
          const answer = await post('/api/ai/generate-page-from-folder', {
            prompt: values.prompt, targetFolder: values.targetFolder, folderPath: values.folderPath,
            selectedFiles: selected, teacher,
          });
          return { link: answer.fileUrl, linkLabel: '打开生成的网页 ' + (answer.filename || '') };
        });
      }
      toast('已开始生成，完成后会在下方“生成任务”中显示链接');
    },
  },
  templateArea,
  labelled('网页需求', prompt),
  h('div', { class: 'form-row' }, labelled('保存到文件夹', target.element), labelled('生成方式', mode)),
  fileNameField,
  folderField,
  labelled('参考文件（可选）', h('div', null, referenceChips,
    button('选择参考文件', async () => {
      const paths = await pickFiles({ title: '选择参考文件', chosen: references });
      if (paths) { references.splice(0, references.length, ...paths); showReferences(); }
    }, 'plain', 'file'))),
  message,
  generate);

  return h('div', { class: 'card page-generator' }, h('h3', { text: '生成互动网页' }),
    h('p', { class: 'hint', text: '描述想要的网页，AI 会写出完整页面并保存到你的站点；生成的页面可直接收集学生提交的数据。点击下面的模板可快速填入需求。' }),
    form);
}

// ------------------------------------------------------------ images

function imageCard() {
  const prompt = h('textarea', { name: 'prompt', rows: 3, placeholder: '例如：一只在竹林里吃竹子的大熊猫，卡通风格' });
  const target = pickerInput('targetFolder', '保存到哪个文件夹', folderPicker('图片保存到哪个文件夹'));
  const fileName = h('input', { type: 'text', name: 'fileName', placeholder: '例如：panda.png', autocomplete: 'off' });
  const message = h('p', { class: 'form-message' });
  const form = h('form', {
    onSubmit: (event) => {
      event.preventDefault();
      const values = { prompt: prompt.value, targetFolder: target.input.value.trim(), fileName: fileName.value.trim() };
      if (!values.prompt.trim() || !values.targetFolder || !values.fileName) {
        message.textContent = '请填写图片描述、保存文件夹和文件名';
        return;
      }
      message.textContent = '';
      runJob('图片：' + shortTitle(values.prompt), async () => {
        const answer = await post('/api/ai/generate-image', values);
        return { link: answer.imageUrl, linkLabel: '打开图片', image: answer.imageUrl };
      });
    },
  },
  labelled('图片描述', prompt),
  h('div', { class: 'form-row' }, labelled('保存到文件夹', target.element), labelled('文件名', fileName)),
  message,
  h('button', { type: 'submit', class: 'btn btn-primary' }, icon('image'), h('span', { text: '生成图片' })));
  return h('div', { class: 'card image-generator' }, h('h3', { text: '生成图片' }), form);
}

// ------------------------------------------------------------ questions

function questionCard(teacher) {
  const task = pickerInput('activity_id', '任务文件夹，例如：分数小测', folderPicker('选择任务文件夹'));
  const page = pickerInput('html_file_path', '网页，例如：分数小测/index.html', pagePicker('选择题目所在的网页'));
  const broad = h('input', { type: 'checkbox', name: 'use_local' });
  const result = h('div');
  const submit = h('button', { type: 'submit', class: 'btn btn-primary' }, h('span', { text: '提取题目' }));
  const form = h('form', {
    onSubmit: async (event) => {
      event.preventDefault();
      const body = { teacher, activity_id: task.input.value.trim(), html_file_path: page.input.value.trim(), use_local: broad.checked };
      if (!body.activity_id || !body.html_file_path) {
        replaceChildren(result, h('p', { class: 'form-message', text: '请选择任务文件夹和网页' }));
        return;
      }
      await whileBusy(submit, async () => {
        try {
          const answer = await post('/api/ai/generate-task-questions', body);
          const data = answer.data || {};
          const questions = data.questions || {};
          const options = data.options || {};
          const keys = Object.keys(questions);
          replaceChildren(result, keys.length
            ? [h('p', { class: 'form-message ok', text: '已提取 ' + keys.length + ' 道题目并保存到任务信息中' }),
              h('ol', { class: 'question-list' }, keys.map((key) => h('li', null, questions[key],
                (options[key] || []).length ? h('div', { class: 'hint', text: options[key].join('　') }) : null)))]
            : h('p', { class: 'form-message', text: '没有找到题目。可以勾选“宽松识别”再试。' }));
        } catch (error) {
          replaceChildren(result, h('p', { class: 'form-message', text: errorText(error) }));
        }
      }, '正在提取…');
    },
  },
  h('div', { class: 'form-row' }, labelled('任务文件夹', task.element), labelled('网页', page.element)),
  h('div', { class: 'field field-check' }, broad, h('label', { text: '宽松识别（识别其他格式的测验网页）' })),
  submit, result);
  const label = form.querySelector('.field-check label');
  broad.id = 'questions-broad';
  label.setAttribute('for', 'questions-broad');
  return h('div', { class: 'card' }, h('h3', { text: '提取任务题目' }),
    h('p', { class: 'hint', text: '从测验网页中读出题目和选项，保存到任务信息，供数据页的图表显示题目。' }), form);
}

// ------------------------------------------------------------ page copying and re-pointing

function copyCard(teacher) {
  const source = pickerInput('sourcePath', '要复制的网页', pagePicker('选择要复制的网页'));
  const target = pickerInput('targetFolder', '目标活动文件夹', folderPicker('复制到哪个活动文件夹'));
  const result = h('div');
  const submit = h('button', { type: 'submit', class: 'btn btn-primary' }, icon('copy'), h('span', { text: '复制并适配' }));
  const form = h('form', {
    onSubmit: async (event) => {
      event.preventDefault();
      const body = own({ sourcePath: source.input.value.trim(), targetFolder: target.input.value.trim() });
      if (!body.sourcePath || !body.targetFolder) {
        replaceChildren(result, h('p', { class: 'form-message', text: '请选择网页和目标文件夹' }));
        return;
      }
      await whileBusy(submit, async () => {
        try {
          const answer = await post('/api/teacher/copy-page-adapt', body);
          const link = '/templates/' + encodePath(joinPath(teacher, body.targetFolder, answer.newFile));
          replaceChildren(result, h('p', { class: 'form-message ok' }, '已复制为 ', h('a', { href: link, target: '_blank', rel: 'noopener', text: answer.newFile }),
            '，网页中的活动已改为“' + baseName(body.targetFolder) + '”'));
        } catch (error) {
          replaceChildren(result, h('p', { class: 'form-message', text: errorText(error) }));
        }
      }, '正在复制…');
    },
  },
  h('div', { class: 'form-row' }, labelled('网页', source.element), labelled('目标活动文件夹', target.element)),
  submit, result);
  return h('div', { class: 'card' }, h('h3', { text: '复制网页到其他活动' }),
    h('p', { class: 'hint', text: '复制后的网页会把数据提交到新活动，不会和原活动的数据混在一起。' }), form);
}

function repointCard() {
  const folder = pickerInput('folder', '重命名后的文件夹', folderPicker('选择重命名后的文件夹'));
  const oldName = h('input', { type: 'text', name: 'oldName', placeholder: '原来的文件夹名', autocomplete: 'off' });
  const result = h('div');
  const submit = h('button', { type: 'submit', class: 'btn btn-primary' }, icon('refresh'), h('span', { text: '更新活动名称' }));
  const form = h('form', {
    onSubmit: async (event) => {
      event.preventDefault();
      const path = folder.input.value.trim().replace(/\/+$/, '');
      const previous = oldName.value.trim();
      if (!path || !previous) {
        replaceChildren(result, h('p', { class: 'form-message', text: '请选择文件夹并填写原来的名称' }));
        return;
      }
      await whileBusy(submit, async () => {
        try {
          const message = await repointPages(parentPath(path), previous, baseName(path));
          replaceChildren(result, h('p', { class: 'form-message ok', text: message }));
        } catch (error) {
          replaceChildren(result, h('p', { class: 'form-message', text: errorText(error) }));
        }
      }, '正在更新…');
    },
  },
  h('div', { class: 'form-row' }, labelled('文件夹（新名称）', folder.element), labelled('原来的名称', oldName)),
  submit, result);
  return h('div', { class: 'card' }, h('h3', { text: '重命名后更新网页' }),
    h('p', { class: 'hint', text: '文件夹改名后，里面的网页仍按旧名称提交数据。这里把网页中的旧名称改成新名称。' }), form);
}

// ------------------------------------------------------------ the view

async function configurationNotice() {
  try {
    const answer = await get('/api/ai/config');
    const textModel = (answer.config && answer.config.text_model) || {};
    if (!textModel.api_key) {
      return h('p', { class: 'banner banner-warning', text: '尚未配置 AI 模型密钥，生成会失败。请联系管理员在系统设置中填写。' });
    }
  } catch (error) {
    // The notice is advice only.
  }
  return null;
}

export default {
  async render(container, params, workspace) {
    workspaceRef = workspace;
    const teacher = workspace.teacher.teacher;
    jobArea = h('div');
    replaceChildren(container,
      h('div', { class: 'view-head' }, h('h2', { text: 'AI 工作室' })),
      h('div', { class: 'notice-area' }),
      h('div', { class: 'card' }, h('h3', { text: '生成任务' }), jobArea),
      h('div', { class: 'grid-2' },
        h('div', null, pageCard(teacher), imageCard()),
        h('div', null, questionCard(teacher), copyCard(teacher), repointCard())));
    refreshJobs();
    const notice = await configurationNotice();
    if (notice) container.querySelector('.notice-area').appendChild(notice);
  },
};
