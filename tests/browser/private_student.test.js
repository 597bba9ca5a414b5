// A private student added by the teacher (one by one and by pasting spreadsheet rows) signs in
// on a phone and sees the activities the teacher opened to students.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { api, confirmDialog, openView, signInTeacher } = require('./support/flows');

const NAME = 'private_student';
let server;
let browser;
let teacherSide;
let teacherPage;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  teacherSide = await newWatchedContext(browser, DESKTOP);
  teacherPage = await teacherSide.newPage();
  await signInTeacher(teacherPage, server.baseUrl);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('the teacher adds a private student', async () => {
  await openView(teacherPage, 'students');
  await teacherPage.getByRole('button', { name: '添加学生' }).click();
  await teacherPage.getByLabel('学号', { exact: true }).fill('S001');
  await teacherPage.getByLabel('姓名', { exact: true }).fill('王小明');
  await teacherPage.getByLabel('班级（可选）').fill('三年级1班');
  await teacherPage.getByLabel('密码（可选）').fill('xm2025');
  await confirmDialog(teacherPage);
  await teacherPage.locator('tr[data-id="S001"]').waitFor();
});

test('the teacher imports students pasted from a spreadsheet', async () => {
  await teacherPage.getByRole('button', { name: '批量导入' }).click();
  await teacherPage.getByLabel('学生名单').fill('学号\t姓名\t班级\nS002\t李华\t三年级1班\nS003\t赵敏\t三年级2班\nS001\t重复\t三年级1班');
  await confirmDialog(teacherPage);
  await teacherPage.locator('tr[data-id="S003"]').waitFor();
  await teacherPage.locator('.toast', { hasText: '成功添加 2 名学生' }).waitFor();
  const students = await api(teacherPage, 'GET', '/api/teacher/private-students');
  assert.deepEqual(students.body.students.map((student) => student.id), ['S001', 'S002', 'S003']);
  assert.ok(students.body.students.every((student) => !('password_hash' in student)));
  await screenshot(teacherPage, NAME, '01-students');
});

test('the student signs in on a phone and opens an activity', async () => {
  const side = await newWatchedContext(browser, PHONE);
  const page = await side.newPage();
  await page.goto(server.baseUrl + '/');
  await page.getByRole('tab', { name: '学生登录' }).click();
  await page.fill('#student-teacher', 'teach');
  await page.fill('#student-id', 'S001');
  await page.fill('#student-password', 'wrong-password');
  await page.click('#student-submit');
  await page.locator('#student-message', { hasText: '学号或密码错误' }).waitFor();
  await screenshot(page, NAME, '02-student-sign-in-error');
  await page.fill('#student-password', 'xm2025');
  await Promise.all([page.waitForURL(/student\.html/), page.click('#student-submit')]);
  await page.locator('#user-name', { hasText: '王小明' }).waitFor();
  const activity = page.locator('.task-card', { hasText: '示例活动' });
  await activity.waitFor();
  assert.equal(await overflowsHorizontally(page), false);
  await screenshot(page, NAME, '03-student-activities');
  await activity.click();
  await page.locator('.file-name', { hasText: 'index.html' }).waitFor();
  await screenshot(page, NAME, '04-student-activity-content');
  assert.deepEqual(side.problems, []);
  assert.deepEqual(teacherSide.problems, []);
  await side.context.close();
});
