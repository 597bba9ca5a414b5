// A teacher's typical day in a real browser: sign in, make an activity folder, upload a quiz
// page, open it to the public; a student on a phone opens the published page and submits; the
// teacher sees the record and its chart, exports CSV, reads the analysis text and deletes it.

'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { startServer, repositoryRoot } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, screenshot } = require('./support/browser');
const { api, confirmDialog, openView, signInTeacher } = require('./support/flows');

const NAME = 'typical_day';
const FOLDER = '分数小测';
const STUDENT = '20250101';

let server;
let browser;
let teacherSide;
let teacherPage;
let publishedUrl;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  teacherSide = await newWatchedContext(browser, DESKTOP);
  teacherPage = await teacherSide.newPage();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('the teacher signs in with the captcha and reaches the workspace', async () => {
  await signInTeacher(teacherPage, server.baseUrl);
  await teacherPage.waitForSelector('.view-files .file-row');
  assert.match(await teacherPage.textContent('#user-name'), /\S/);
  await screenshot(teacherPage, NAME, '01-workspace-files');
});

test('the teacher creates an activity folder', async () => {
  await teacherPage.getByRole('button', { name: '新建文件夹' }).click();
  await teacherPage.getByLabel('文件夹名称').fill(FOLDER);
  await teacherPage.getByLabel('页面类型').selectOption('qa');
  await screenshot(teacherPage, NAME, '02-new-folder-dialog');
  await confirmDialog(teacherPage);
  const row = teacherPage.locator('.file-row', { has: teacherPage.locator('.file-name', { hasText: FOLDER }) });
  await row.waitFor();
  const meta = await api(teacherPage, 'GET', '/api/teacher/tasks/' + encodeURIComponent(FOLDER));
  assert.equal(meta.body.meta.template, 'qa');
  assert.equal(meta.body.meta.public, false);
});

test('the teacher uploads a quiz page into the folder', async () => {
  await teacherPage.locator('.file-name', { hasText: FOLDER }).click();
  await teacherPage.waitForFunction((folder) => decodeURIComponent(location.hash).includes(folder), FOLDER);
  await teacherPage.waitForSelector('.view-files .placeholder');
  const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'classroom-quiz-'));
  const page = path.join(temporary, 'index.html');
  fs.copyFileSync(path.join(repositoryRoot, 'defaults', 'templates', 'teach', '示例活动', 'index.html'), page);
  await teacherPage.setInputFiles('.view-files input[type=file]:not([webkitdirectory])', page);
  await teacherPage.waitForSelector('.upload-item.is-done');
  await teacherPage.locator('.file-row .file-name', { hasText: 'index.html' }).waitFor();
  fs.rmSync(temporary, { recursive: true, force: true });
  await screenshot(teacherPage, NAME, '03-page-uploaded');
});

test('the teacher opens the folder to the public and copies its link', async () => {
  await teacherPage.locator('.breadcrumb a', { hasText: '我的站点' }).click();
  const row = teacherPage.locator('.file-row', { has: teacherPage.locator('.file-name', { hasText: FOLDER }) });
  await row.locator('.file-actions button').click();
  await teacherPage.getByRole('button', { name: '共享与发布链接' }).click();
  const publicSwitch = teacherPage.getByLabel('公开', { exact: true });
  await publicSwitch.waitFor();
  await publicSwitch.check();
  await teacherPage.locator('.toast', { hasText: '公开：已开启' }).waitFor();
  const link = teacherPage.locator('.link-box input').first();
  publishedUrl = await link.inputValue();
  assert.equal(publishedUrl, server.baseUrl + '/templates/teach/' + encodeURIComponent(FOLDER) + '/index.html');
  await screenshot(teacherPage, NAME, '04-sharing-dialog');
  await teacherPage.getByRole('button', { name: '完成' }).click();
  await row.locator('.badge', { hasText: '公开' }).waitFor();
  const tasks = await api(teacherPage, 'GET', '/api/public/tasks');
  assert.ok(tasks.body.tasks.some((task) => task.taskName === FOLDER));
});

test('a student on a phone opens the published page and submits', async () => {
  const studentSide = await newWatchedContext(browser, PHONE);
  const page = await studentSide.newPage();
  await page.goto(publishedUrl);
  await page.fill('#student_id', STUDENT);
  for (const [question, answer] of [['q1', 'B'], ['q2', 'B'], ['q3', 'A'], ['q4', 'D'], ['q5', 'C']]) {
    await page.check('input[name="' + question + '"][value="' + answer + '"]');
  }
  await screenshot(page, NAME, '05-student-answering');
  await page.click('#submit-button');
  await page.waitForSelector('#result.ok');
  assert.match(await page.textContent('#result'), /提交成功/);
  await screenshot(page, NAME, '06-student-submitted');
  assert.deepEqual(studentSide.problems, []);
  await studentSide.context.close();
});

test('the teacher sees the record in the table and its chart', async () => {
  await openView(teacherPage, 'data');
  await teacherPage.locator('.task-card', { hasText: FOLDER }).click();
  const row = teacherPage.locator('tr[data-filename]', { hasText: STUDENT });
  await row.waitFor();
  await teacherPage.waitForSelector('.chart-box canvas');
  // The canvases are placed before the chart script has arrived; wait for it instead of racing.
  await teacherPage.waitForFunction(() => typeof window.Chart === 'function', null, { timeout: 10000 });
  assert.ok(await teacherPage.evaluate(() => typeof window.Chart === 'function'), 'Chart.js is loaded from the server');
  assert.ok(await teacherPage.locator('.chart-box').count() >= 5, 'one chart per question');
  await screenshot(teacherPage, NAME, '07-data-table-and-charts');
});

test('the teacher exports the records as CSV', async () => {
  const download = teacherPage.waitForEvent('download');
  await teacherPage.getByRole('button', { name: '导出 CSV' }).click();
  const file = await (await download).path();
  const text = fs.readFileSync(file, 'utf8');
  assert.match(text, /提交时间,学号/);
  assert.ok(text.includes(STUDENT));
});

test('the teacher reads the analysis text for an outside AI chat', async () => {
  await teacherPage.getByRole('button', { name: '生成分析文本' }).click();
  // The delivered account has no access key yet; as an administrator the teacher makes one.
  await teacherPage.locator('.dialog', { hasText: '数据访问密钥' }).waitFor();
  await confirmDialog(teacherPage);
  const area = teacherPage.locator('textarea.analysis-text');
  await area.waitFor();
  const text = await area.inputValue();
  assert.ok(text.includes('以上是已提交的全部数据'));
  assert.ok(text.includes(STUDENT));
});

test('the teacher deletes the record', async () => {
  const row = teacherPage.locator('tr[data-filename]', { hasText: STUDENT });
  await row.locator('input[type=checkbox]').check();
  await teacherPage.getByRole('button', { name: /删除所选记录/ }).click();
  await confirmDialog(teacherPage);
  await teacherPage.locator('.placeholder', { hasText: '还没有提交记录' }).waitFor();
  const listing = await api(teacherPage, 'GET', '/api/submissions?teacher=teach&activity_id=' + encodeURIComponent(FOLDER));
  assert.equal(listing.body.total, 0);
  await screenshot(teacherPage, NAME, '08-after-delete');
  assert.deepEqual(teacherSide.problems, []);
});
