// Resetting a forgotten password in three steps: an SMS code to the account's phone number,
// the code exchanged for a short-lived reset token, and the new password set with the token.

import { errorText, post } from './api.js';
import { codeButton, isMobileNumber } from './sms_code.js';
import { whileBusy } from './ui.js';

const byId = (id) => document.getElementById(id);
const STEPS = ['step-code', 'step-verify', 'step-password', 'reset-done'];
const account = { username: '', phone: '', token: '' };

function say(id, text, ok = false) {
  byId(id).className = 'form-message' + (ok ? ' ok' : '');
  byId(id).textContent = text;
}

function showStep(index) {
  STEPS.forEach((id, position) => { byId(id).hidden = position !== index; });
  byId('reset-steps').querySelectorAll('li').forEach((item, position) => {
    item.classList.toggle('is-active', position === index);
    item.classList.toggle('is-done', position < index);
  });
  const input = byId(STEPS[index]).querySelector('input');
  if (input) input.focus();
}

function accountProblem() {
  const form = byId('step-code');
  if (!form.username.value.trim() || !form.phone.value.trim()) return '请输入用户名和手机号';
  return isMobileNumber(form.phone.value.trim()) ? '' : '手机号格式不正确';
}

function sendCode() {
  const form = byId('step-code');
  account.username = form.username.value.trim();
  account.phone = form.phone.value.trim();
  return post('/api/account/sms/send-code', { username: account.username, phone: account.phone });
}

// Step 2: a new code when the first did not arrive (after the waiting time), and the check of
// the code.
const resend = codeButton(byId('reset-resend'), {
  send: sendCode,
  report: (text, ok) => say('verify-message', text, ok),
});

// Step 1: the first code; the step moves on once it has been sent.
codeButton(byId('reset-send-code'), {
  ready: accountProblem,
  send: sendCode,
  report: (text, ok) => {
    say('code-message', text, ok);
    if (!ok) return;
    byId('verify-hint').textContent = text;
    resend.countDown();
    showStep(1);
  },
});

byId('step-verify').addEventListener('submit', async (event) => {
  event.preventDefault();
  const code = byId('reset-code').value.trim();
  if (!code) {
    say('verify-message', '请输入短信验证码');
    return;
  }
  await whileBusy(byId('reset-verify'), async () => {
    try {
      const answer = await post('/api/account/sms/verify-code', { username: account.username, phone: account.phone, code });
      account.token = answer.reset_token;
      showStep(2);
    } catch (error) {
      say('verify-message', errorText(error));
    }
  }, '正在验证…');
});

// Step 3: the new password.
byId('step-password').addEventListener('submit', async (event) => {
  event.preventDefault();
  const password = byId('reset-new-password').value;
  if (password.length < 6) {
    say('password-message', '密码长度至少为6位');
    return;
  }
  if (password !== byId('reset-confirm').value) {
    say('password-message', '两次输入的新密码不一致');
    return;
  }
  await whileBusy(byId('reset-submit'), async () => {
    try {
      await post('/api/account/sms/reset-password', {
        username: account.username, phone: account.phone, new_password: password, reset_token: account.token,
      });
      showStep(3);
    } catch (error) {
      say('password-message', errorText(error));
    }
  }, '正在保存…');
});

showStep(0);
