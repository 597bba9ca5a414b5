// Registration of a new teacher account with a mobile number proven by an SMS code.

import { errorText, post } from './api.js';
import { codeButton, isMobileNumber } from './sms_code.js';
import { whileBusy } from './ui.js';

const byId = (id) => document.getElementById(id);
const form = byId('register-form');
const message = byId('register-message');

function show(text, ok = false) {
  message.className = 'form-message' + (ok ? ' ok' : '');
  message.textContent = text;
}

function phoneProblem() {
  const phone = form.phone.value.trim();
  if (!phone) return '请输入手机号';
  return isMobileNumber(phone) ? '' : '手机号格式不正确';
}

codeButton(byId('register-send-code'), {
  ready: phoneProblem,
  send: () => post('/api/register/send-code', { phone: form.phone.value.trim() }),
  report: (text, ok) => {
    show(text, ok);
    if (ok) form.code.focus();
  },
});

form.addEventListener('submit', async (event) => {
  event.preventDefault();
  const values = {
    phone: form.phone.value.trim(),
    code: form.code.value.trim(),
    password: form.password.value,
    organization: form.organization.value.trim(),
    name: form.name.value.trim(),
    username: form.username.value.trim(),
  };
  const problem = phoneProblem() ||
    (!values.code ? '请输入短信验证码' : '') ||
    (!values.password ? '请设置密码' : '') ||
    (values.password !== form.confirm.value ? '两次输入的密码不一致' : '') ||
    (!values.organization ? '请填写学校名称或行业类型' : '');
  if (problem) {
    show(problem);
    return;
  }
  show('');
  await whileBusy(byId('register-submit'), async () => {
    try {
      const answer = await post('/api/register', values);
      form.hidden = true;
      byId('register-done-text').textContent = '你的用户名是“' + answer.username + '”，请用它和刚才设置的密码登录。';
      byId('register-done').hidden = false;
    } catch (error) {
      show(errorText(error));
    }
  }, '正在注册…');
});

form.phone.focus();
