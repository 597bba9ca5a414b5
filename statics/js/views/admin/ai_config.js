// The AI configuration: addresses, models and keys of the text, image and vision models, and
// the site set-up flags. Keys arrive masked; a key field left empty sends the masked text back,
// which the server reads as "keep the stored key", so saving never needs the keys retyped.
// Keys and sections this form does not know are sent back as they came.

import { errorText, get, post } from '../../api.js';
import { formField, formValues, h, placeholder, replaceChildren, toast, whileBusy } from '../../ui.js';

const SECTIONS = [
  { key: 'text_model', title: '文本模型（生成网页）', hint: '兼容 OpenAI 的对话接口地址，系统会在其后加上 /chat/completions。“使用的模型”留空时在可选模型之间轮换。' },
  { key: 'image_model', title: '图像模型（生成图片）', hint: '完整的图像生成接口地址。' },
  { key: 'VL_model', title: '视觉模型', hint: '保存在配置中，供以后的功能使用。' },
];

const SETUP_LABELS = { public_file_for_teacher: '允许教师公开发布文件' };

function isFlag(value) {
  return typeof value === 'boolean' || value === 'true' || value === 'false';
}

function sectionFields(sectionKey, section) {
  const key = section.api_key || '';
  return [
    { name: sectionKey + '.base_url', label: '接口地址', value: section.base_url || '' },
    { name: sectionKey + '.model', label: '使用的模型', value: section.model || '' },
    {
      name: sectionKey + '.available_models', label: '可选模型（每行一个）', type: 'textarea', rows: 3,
      value: (Array.isArray(section.available_models) ? section.available_models : []).join('\n'),
    },
    {
      name: sectionKey + '.api_key', label: 'API 密钥', type: 'password', autocomplete: 'new-password',
      placeholder: key ? '已设置：' + key : '未设置',
      hint: key ? '留空则保持已保存的密钥（' + key + '）；输入新密钥可替换' : '输入密钥后保存',
    },
  ];
}

class AiConfigTab {
  constructor(container) {
    this.container = container;
  }

  async render() {
    replaceChildren(this.container, placeholder('正在加载…'));
    try {
      this.config = (await get('/api/ai/config')).config || {};
    } catch (error) {
      replaceChildren(this.container, placeholder(errorText(error)));
      return;
    }
    this.message = h('p', { class: 'form-message', attrs: { role: 'status' } });
    const save = h('button', { type: 'submit', class: 'btn btn-primary' }, h('span', { text: '保存配置' }));
    const setup = this.config.site_setup && typeof this.config.site_setup === 'object' ? this.config.site_setup : {};
    this.form = h('form', {
      class: 'ai-config-form',
      onSubmit: async (event) => {
        event.preventDefault();
        await whileBusy(save, () => this.save(), '正在保存…');
      },
    },
    h('div', { class: 'grid-2' }, SECTIONS.map((section) => {
      const values = this.config[section.key] && typeof this.config[section.key] === 'object' ? this.config[section.key] : {};
      return h('fieldset', { class: 'card config-section', dataset: { section: section.key } },
        h('legend', { text: section.title }),
        h('p', { class: 'hint', text: section.hint }),
        sectionFields(section.key, values).map(formField));
    }),
    h('fieldset', { class: 'card config-section', dataset: { section: 'site_setup' } },
      h('legend', { text: '站点设置' }),
      Object.keys(setup).length ? Object.entries(setup).map(([key, value]) => formField(isFlag(value)
        ? { name: 'site_setup.' + key, label: SETUP_LABELS[key] || key, type: 'checkbox', value: value === true || value === 'true' }
        : { name: 'site_setup.' + key, label: SETUP_LABELS[key] || key, value: typeof value === 'string' ? value : JSON.stringify(value) }))
        : h('p', { class: 'hint', text: '没有站点设置项' }))),
    h('p', { class: 'hint', text: '配置保存在服务器内存中，服务重启后恢复为默认值。' }),
    this.message, save);
    replaceChildren(this.container, this.form);
  }

  // The configuration to send: the one read, with the form's values put in.
  collect() {
    const values = formValues(this.form);
    const config = JSON.parse(JSON.stringify(this.config));
    for (const section of SECTIONS) {
      const target = config[section.key] && typeof config[section.key] === 'object' ? config[section.key] : {};
      const read = (name) => values[section.key + '.' + name];
      target.base_url = read('base_url').trim();
      target.model = read('model').trim();
      target.available_models = read('available_models').split(/\r?\n/).map((line) => line.trim()).filter(Boolean);
      const typed = read('api_key').trim();
      // The masked key as read back keeps the stored one.
      target.api_key = typed || (this.config[section.key] && this.config[section.key].api_key) || '';
      config[section.key] = target;
    }
    const setup = config.site_setup && typeof config.site_setup === 'object' ? config.site_setup : null;
    if (setup) {
      for (const [key, old] of Object.entries(setup)) {
        const value = values['site_setup.' + key];
        if (typeof old === 'boolean') setup[key] = value;
        else if (isFlag(old)) setup[key] = value ? 'true' : 'false';
        else if (typeof old === 'string') setup[key] = value;
        else {
          try {
            setup[key] = JSON.parse(value);
          } catch (error) {
            setup[key] = value;
          }
        }
      }
    }
    return config;
  }

  async save() {
    this.message.className = 'form-message';
    this.message.textContent = '';
    try {
      const answer = await post('/api/ai/config', this.collect());
      toast(answer.message || '配置已保存', 'success');
      await this.render();
      this.message.className = 'form-message ok';
      this.message.textContent = answer.message || '配置已保存';
    } catch (error) {
      this.message.textContent = errorText(error);
    }
  }
}

export default {
  async render(container) {
    await new AiConfigTab(container).render();
  },
};
