// Administration in a real browser: an administrator creates a teacher and a class, imports
// school students by pasting rows, manages page templates, and saves the AI configuration
// twice without retyping the key, after which a page generation still sends the full key. A
// teacher who is not an administrator sees no administration and is refused by the server.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { startLocalModel } = require('./support/local_model');
const { api, confirmDialog, openView, signInTeacher } = require('./support/flows');

const NAME = 'administration';
const MODEL_KEY = 'sk-local-0123456789abcdef';
let server;
let model;
let browser;
let side;
let page;

before(async () => {
  server = await startServer();
  model = await startLocalModel();
  browser = await launchBrowser();
  side = await newWatchedContext(browser, DESKTOP);
  page = await side.newPage();
  await signInTeacher(page, server.baseUrl);
});

after(async () => {
  if (browser) await browser.close();
  if (model) await model.stop();
  if (server) await server.stop();
});

const dialog = () => page.locator('.dialog-backdrop .dialog');

test('the administrator creates a teacher account', async () => {
  await openView(page, 'admin?tab=teachers');
  await page.locator('tr[data-id="teach"]').waitFor();
  await page.getByRole('button', { name: '新建教师' }).click();
  await dialog().getByLabel('用户名').fill('lihua');
  await dialog().getByLabel('初始密码').fill('lihua-pass');
  await dialog().getByLabel('姓名').fill('李华');
  await dialog().getByLabel('任教学科').fill('数学');
  await dialog().getByLabel('手机号').fill('13700001111');
  await screenshot(page, NAME, 'desktop-01-new-teacher');
  await confirmDialog(page);
  const row = page.locator('tr[data-id="lihua"]');
  await row.waitFor();
  assert.match(await row.textContent(), /李华.*普通教师.*数学/);

  await row.getByRole('button', { name: '编辑' }).click();
  await dialog().getByLabel('学校 / 单位').fill('实验小学');
  await confirmDialog(page);
  await page.locator('tr[data-id="lihua"]', { hasText: '实验小学' }).waitFor();
  const listed = await api(page, 'GET', '/api/admin/teachers');
  const lihua = listed.body.teachers.find((teacher) => teacher.username === 'lihua');
  assert.match(lihua.user_key, /^[0-9a-f]{32}$/);
  assert.equal(lihua.role, 'teacher');
  await screenshot(page, NAME, 'desktop-02-teachers');
});

test('the administrator creates a class with its head and subject teachers', async () => {
  await openView(page, 'admin?tab=classes');
  await page.getByRole('button', { name: '新建班级' }).click();
  await dialog().getByLabel('班级名称').fill('三年级1班');
  await dialog().getByLabel('班主任').selectOption('lihua');
  await dialog().locator('.check-item', { hasText: 'teach' }).locator('input').check();
  await screenshot(page, NAME, 'desktop-03-new-class');
  await confirmDialog(page);
  const row = page.locator('tr[data-id="三年级1班"]');
  await row.waitFor();
  assert.match(await row.textContent(), /李华/);
  const classes = await api(page, 'GET', '/api/classes');
  const created = classes.body.classes.find((record) => record.name === '三年级1班');
  assert.equal(created.headTeacher, '李华');
  assert.equal(created.subjectTeachers.length, 1);
});

test('the administrator imports school students by pasting rows', async () => {
  await openView(page, 'admin?tab=roster');
  await page.getByRole('button', { name: '粘贴导入' }).click();
  await dialog().getByLabel('学生名单').fill('学号\t姓名\n20240001\t张三\n20240002\t李四\n20240003\t王五');
  await dialog().getByLabel('统一班级').selectOption('三年级1班');
  await confirmDialog(page);
  await page.locator('.toast', { hasText: '成功添加 3 名学生' }).waitFor();
  await page.locator('tr[data-id="20240003"]').waitFor();
  const students = await api(page, 'GET', '/api/students');
  assert.deepEqual(students.body.students.map((student) => [student.id, student.name, student.class]), [
    ['20240001', '张三', '三年级1班'], ['20240002', '李四', '三年级1班'], ['20240003', '王五', '三年级1班']]);
  await page.locator('tr[data-id="20240002"]').getByRole('button', { name: '删除' }).click();
  await confirmDialog(page);
  await page.locator('tr[data-id="20240002"]').waitFor({ state: 'detached' });
  await screenshot(page, NAME, 'desktop-04-roster');
  await openView(page, 'admin?tab=classes');
  assert.match(await page.locator('tr[data-id="三年级1班"]').textContent(), /2/);
});

test('the administrator manages page templates', async () => {
  await openView(page, 'admin?tab=templates');
  await page.getByRole('button', { name: '新建模板' }).click();
  await dialog().getByLabel('模板名称').fill('口算练习');
  await dialog().getByLabel('学科').fill('数学');
  await dialog().getByLabel('页面需求（交给 AI 的描述）').fill('做一个二十以内加减法的口算练习页面');
  await confirmDialog(page);
  const card = page.locator('.record', { hasText: '口算练习' });
  await card.waitFor();
  await card.getByRole('button', { name: '编辑' }).click();
  await dialog().getByLabel('难度').selectOption('简单');
  await confirmDialog(page);
  await page.locator('.record', { hasText: '口算练习' }).locator('.badge', { hasText: '简单' }).waitFor();
  await screenshot(page, NAME, 'desktop-05-templates');
  await page.locator('.record', { hasText: '口算练习' }).getByRole('button', { name: '删除' }).click();
  await confirmDialog(page);
  await page.locator('.record', { hasText: '口算练习' }).waitFor({ state: 'detached' });
});

test('the AI configuration is saved twice without retyping the key and generation still works', async () => {
  await openView(page, 'admin?tab=ai');
  const text = page.locator('fieldset[data-section="text_model"]');
  await text.getByLabel('接口地址').fill(model.baseUrl);
  await text.getByLabel('使用的模型').fill('local-plus');
  await text.getByLabel('API 密钥').fill(MODEL_KEY);
  await page.getByRole('button', { name: '保存配置' }).click();
  await page.locator('.form-message.ok', { hasText: '配置已保存' }).waitFor();
  const masked = MODEL_KEY.slice(0, 4) + '*'.repeat(MODEL_KEY.length - 8) + MODEL_KEY.slice(-4);
  assert.equal(await text.getByLabel('API 密钥').getAttribute('placeholder'), '已设置：' + masked);
  assert.equal(await text.getByLabel('API 密钥').inputValue(), '');
  await screenshot(page, NAME, 'desktop-06-ai-config');

  // A second save with another change and the key left empty.
  await openView(page, 'admin?tab=ai');
  await text.getByLabel('可选模型（每行一个）').fill('local-plus\nlocal-flash');
  await page.getByRole('button', { name: '保存配置' }).click();
  await page.locator('.form-message.ok', { hasText: '配置已保存' }).waitFor();
  const config = (await api(page, 'GET', '/api/ai/config')).body.config;
  assert.equal(config.text_model.api_key, masked);
  assert.deepEqual(config.text_model.available_models, ['local-plus', 'local-flash']);

  const generated = await api(page, 'POST', '/api/ai/generate-page', { prompt: '做一个投票页面', targetFolder: '配置检查', fileName: 'check.html' });
  assert.equal(generated.status, 200, JSON.stringify(generated.body));
  assert.equal(generated.body.success, true, JSON.stringify(generated.body));
  assert.equal(model.requests[model.requests.length - 1].authorization, 'Bearer ' + MODEL_KEY);
});

test('a teacher who is not an administrator sees no administration and is refused', async () => {
  const other = await newWatchedContext(browser, PHONE);
  const teacherPage = await other.newPage();
  await signInTeacher(teacherPage, server.baseUrl, 'lihua', 'lihua-pass');
  assert.equal(await teacherPage.locator('.nav-link', { hasText: '系统管理' }).count(), 0);
  await teacherPage.locator('.nav-link', { hasText: '作业' }).waitFor();
  // The address of the administration view shows the first view instead.
  await openView(teacherPage, 'admin?tab=teachers');
  assert.equal(await teacherPage.locator('.view-admin').count(), 0);
  assert.equal(await overflowsHorizontally(teacherPage), false);
  await screenshot(teacherPage, NAME, 'phone-07-teacher-without-admin');

  const refusals = [
    ['GET', '/api/admin/teachers'],
    ['POST', '/api/admin/teachers', { username: 'x', password: 'y' }],
    ['PUT', '/api/admin/teachers/teach', { role: 'teacher' }],
    ['DELETE', '/api/admin/teachers/teach'],
    ['POST', '/api/classes', { name: '偷建班级' }],
    ['DELETE', '/api/classes/' + encodeURIComponent('三年级1班')],
    ['POST', '/api/students/batch', [{ id: '1' }]],
    ['POST', '/api/ai/config', { text_model: {} }],
    ['POST', '/api/page-templates', { name: 'a', content: 'b' }],
  ];
  for (const [method, url, body] of refusals) {
    const answer = await api(teacherPage, method, url, body);
    assert.equal(answer.status, 403, method + ' ' + url + ' ' + JSON.stringify(answer.body));
  }
  const check = await api(teacherPage, 'GET', '/api/account/check-admin');
  assert.equal(check.body.isAdmin, false);
  // The teacher's own classes and students are readable.
  const classes = await api(teacherPage, 'GET', '/api/classes');
  assert.deepEqual(classes.body.classes.map((record) => record.name), ['三年级1班']);
  assert.deepEqual(other.problems, []);
  assert.deepEqual(side.problems, []);
  await other.context.close();
});
