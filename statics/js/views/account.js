// The teacher's own account: profile, password change and sign-out.

import { errorText, get, post } from '../api.js';
import { accessKey } from '../access_key.js';
import { signOut } from '../session.js';
import {
  button, copyWithToast, formField, formValues, h, placeholder, replaceChildren, toast, whileBusy,
} from '../ui.js';

const PROFILE_FIELDS = [
  { name: 'name', label: '姓名' },
  { name: 'subject', label: '任教学科' },
  { name: 'phone', label: '手机号', hint: '学生可以用这个手机号找到你' },
  { name: 'email', label: '邮箱' },
];

function profileCard(profile) {
  const message = h('p', { class: 'form-message' });
  const save = h('button', { type: 'submit', class: 'btn btn-primary' }, h('span', { text: '保存资料' }));
  const form = h('form', {
    onSubmit: async (event) => {
      event.preventDefault();
      message.className = 'form-message';
      message.textContent = '';
      await whileBusy(save, async () => {
        try {
          const values = formValues(form);
          const answer = await post('/api/account/profile', values);
          message.className = 'form-message ok';
          message.textContent = answer.message || '已保存';
          const nameLabel = document.getElementById('user-name');
          if (nameLabel && values.name.trim()) nameLabel.textContent = values.name.trim();
        } catch (error) {
          message.textContent = errorText(error);
        }
      }, '正在保存…');
    },
  },
  h('div', { class: 'field' }, h('label', { text: '用户名' }), h('input', { type: 'text', value: profile.username || '', readOnly: true, disabled: true })),
  PROFILE_FIELDS.map((field) => formField({ ...field, value: profile[field.name] || '' })),
  profile.organization ? h('p', { class: 'hint', text: '学校 / 单位：' + profile.organization }) : null,
  message, save);
  return h('div', { class: 'card' }, h('h3', { text: '个人资料' }), form);
}

function passwordCard() {
  const message = h('p', { class: 'form-message' });
  const save = h('button', { type: 'submit', class: 'btn btn-primary' }, h('span', { text: '修改密码' }));
  const fields = [
    { name: 'old_password', label: '当前密码', type: 'password', autocomplete: 'current-password' },
    { name: 'new_password', label: '新密码（至少 6 位）', type: 'password', autocomplete: 'new-password' },
    { name: 'confirm_password', label: '再次输入新密码', type: 'password', autocomplete: 'new-password' },
  ];
  const form = h('form', {
    onSubmit: async (event) => {
      event.preventDefault();
      message.className = 'form-message';
      const values = formValues(form);
      if (!values.old_password || !values.new_password || !values.confirm_password) {
        message.textContent = '请填写所有密码字段';
        return;
      }
      if (values.new_password !== values.confirm_password) {
        message.textContent = '两次输入的新密码不一致';
        return;
      }
      await whileBusy(save, async () => {
        try {
          const answer = await post('/api/account/password', values);
          form.reset();
          message.className = 'form-message ok';
          message.textContent = answer.message || '密码修改成功';
        } catch (error) {
          message.textContent = errorText(error);
        }
      }, '正在修改…');
    },
  }, fields.map(formField), message, save);
  return h('div', { class: 'card' }, h('h3', { text: '修改密码' }), form);
}

function keyCard(profile, teacher) {
  const area = h('div');
  const show = (key) => replaceChildren(area, key
    ? h('div', { class: 'link-box' }, h('input', { type: 'text', value: key, readOnly: true, attrs: { 'aria-label': '数据访问密钥' } }),
      button('复制', () => copyWithToast(key, '密钥'), 'plain', 'copy'))
    : (teacher.isAdmin
      ? button('生成访问密钥', async () => {
        try {
          show(await accessKey(teacher));
        } catch (error) {
          toast(errorText(error), 'error');
        }
      }, 'plain', 'plus')
      : h('p', { class: 'hint', text: '还没有访问密钥，请联系管理员设置。' })));
  show(profile.user_key || '');
  return h('div', { class: 'card' }, h('h3', { text: '数据访问密钥' }),
    h('p', { class: 'hint', text: '外部工具可以凭这个密钥读取你的活动数据（例如 /api/data/密钥/活动名/all）。请只交给信任的工具。' }),
    area);
}

export default {
  async render(container, params, workspace) {
    const body = h('div', null, placeholder('正在加载…'));
    replaceChildren(container,
      h('div', { class: 'view-head' }, h('h2', { text: '账号' }),
        h('div', { class: 'toolbar' }, button('退出登录', signOut, 'plain', 'logout'))),
      body);
    try {
      const profile = (await get('/api/account/profile')).profile || {};
      replaceChildren(body, h('div', { class: 'grid-2' },
        h('div', null, profileCard(profile)),
        h('div', null, passwordCard(), keyCard(profile, workspace.teacher))));
    } catch (error) {
      replaceChildren(body, placeholder(errorText(error)));
      toast(errorText(error), 'error');
    }
  },
};
