// The sign-in page: teacher sign-in with captcha, private-student sign-in and the guest list
// of public activities.

import { errorText, get, post } from './api.js';
import { rememberStudent } from './session.js';
import { h, replaceChildren, whileBusy } from './ui.js';

const byId = (id) => document.getElementById(id);

// ---------------------------------------------------------------- tabs

const tabs = ['teacher', 'student', 'guest'];
let guestLoaded = false;

function showTab(name) {
  for (const tab of tabs) {
    const active = tab === name;
    byId('tab-' + tab).classList.toggle('is-active', active);
    byId('tab-' + tab).setAttribute('aria-selected', String(active));
    byId('panel-' + tab).hidden = !active;
  }
  if (name === 'guest' && !guestLoaded) loadGuestTasks();
  const firstInput = byId('panel-' + name).querySelector('input');
  if (firstInput) firstInput.focus();
  history.replaceState(null, '', name === 'teacher' ? '/' : '#' + name);
}

for (const tab of tabs) byId('tab-' + tab).addEventListener('click', () => showTab(tab));

// ---------------------------------------------------------------- teacher sign-in

let captchaToken = '';

async function refreshCaptcha() {
  const image = byId('captcha-image');
  try {
    const answer = await get('/api/captcha');
    captchaToken = answer.token;
    image.src = answer.image;
    image.alt = '验证码';
  } catch (error) {
    captchaToken = '';
    image.removeAttribute('src');
    image.alt = '验证码加载失败，点击重试';
    showMessage('teacher-message', errorText(error));
  }
}

function showMessage(id, text) {
  byId(id).textContent = text;
}

async function signInTeacher(event) {
  event.preventDefault();
  const form = byId('panel-teacher');
  const username = form.username.value.trim();
  const password = form.password.value;
  const code = form.captcha.value.trim();
  if (!username || !password) return showMessage('teacher-message', '请输入用户名和密码');
  if (!code) return showMessage('teacher-message', '请输入验证码');
  showMessage('teacher-message', '');
  await whileBusy(byId('teacher-submit'), async () => {
    try {
      await post('/api/login/teacher', {
        username, password, captcha_token: captchaToken, captcha_code: code,
      });
      window.location.href = '/teacher.html';
    } catch (error) {
      // Every attempt uses up its captcha, so a failed one always needs a new image.
      showMessage('teacher-message', errorText(error));
      form.captcha.value = '';
      await refreshCaptcha();
      form.captcha.focus();
    }
  }, '正在登录…');
}

byId('captcha-refresh').addEventListener('click', refreshCaptcha);
byId('panel-teacher').addEventListener('submit', signInTeacher);

// ---------------------------------------------------------------- private students

async function signInStudent(event) {
  event.preventDefault();
  const form = byId('panel-student');
  const body = {
    teacherPhone: form.teacherPhone.value.trim(),
    studentId: form.studentId.value.trim(),
    password: form.password.value,
  };
  if (!body.teacherPhone || !body.studentId || !body.password) {
    return showMessage('student-message', '请填写完整信息');
  }
  showMessage('student-message', '');
  await whileBusy(byId('student-submit'), async () => {
    try {
      const answer = await post('/api/login/private-student', body);
      rememberStudent(answer.user);
      window.location.href = '/student.html';
    } catch (error) {
      showMessage('student-message', errorText(error));
    }
  }, '正在登录…');
}

byId('panel-student').addEventListener('submit', signInStudent);

// ---------------------------------------------------------------- guests

async function loadGuestTasks() {
  const list = byId('guest-tasks');
  replaceChildren(list, h('li', { class: 'placeholder', text: '正在加载公开活动…' }));
  try {
    const answer = await post('/api/login/guest');
    guestLoaded = true;
    const tasks = answer.tasks || [];
    if (!tasks.length) {
      replaceChildren(list, h('li', { class: 'placeholder', text: '暂时没有公开的活动' }));
      return;
    }
    replaceChildren(list, tasks.map((task) => h('li', null,
      h('a', { href: encodeURI(task.url), class: 'task-link' },
        h('span', { class: 'task-name', text: task.taskName }),
        h('span', { class: 'task-owner', text: task.teacher })))));
  } catch (error) {
    replaceChildren(list, h('li', { class: 'placeholder error', text: errorText(error) }));
  }
}

// ---------------------------------------------------------------- start

refreshCaptcha();
const startTab = window.location.hash.slice(1);
showTab(tabs.includes(startTab) ? startTab : 'teacher');
