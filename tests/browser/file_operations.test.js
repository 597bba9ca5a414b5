// The file manager's other operations in a real browser: rename (re-pointing the pages of a
// renamed activity), move and copy through the folder picker, search, ZIP of a selection,
// extraction and batch delete.

'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, launchBrowser, newWatchedContext, screenshot } = require('./support/browser');
const { api, confirmDialog, openView, signInTeacher } = require('./support/flows');

const NAME = 'file_operations';
let server;
let browser;
let side;
let page;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  side = await newWatchedContext(browser, DESKTOP);
  page = await side.newPage();
  await signInTeacher(page, server.baseUrl);
  // An activity folder with a page that names its activity, and a plain folder.
  for (const name of ['练习一', '资料']) {
    assert.equal((await api(page, 'POST', '/api/teacher/folder', { teacher: 'teach', path: '', name })).status, 200);
  }
  const form = new FormData();
  form.append('teacher', 'teach');
  form.append('path', '练习一');
  form.append('files', new Blob(['<script>const data = {"activity_id": "练习一"};</script>'], { type: 'text/html' }), 'quiz.html');
  const cookies = (await side.context.cookies()).map((cookie) => cookie.name + '=' + cookie.value).join('; ');
  const uploaded = await fetch(server.baseUrl + '/api/teacher/upload', { method: 'POST', body: form, headers: { Cookie: cookies } });
  assert.equal(uploaded.status, 200);
  await openView(page, 'files');
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

function row(name) {
  return page.locator('.file-row', { has: page.locator('.file-name', { hasText: name }) });
}

async function entryAction(name, action) {
  await row(name).locator('.file-actions button').click();
  await page.locator('.menu-list').getByRole('button', { name: action }).click();
}

async function siteFile(path) {
  const answer = await api(page, 'GET', '/api/teacher/files?teacher=teach&path=' + encodeURIComponent(path));
  return answer.body;
}

test('renaming an activity folder re-points its pages to the new name', async () => {
  await entryAction('练习一', '重命名');
  await page.getByLabel('新名称').fill('练习二');
  await confirmDialog(page);
  await row('练习二').waitFor();
  await page.locator('.toast', { hasText: '已更新 1 个 HTML 文件的活动ID' }).waitFor();
  const response = await fetch(server.baseUrl + '/templates/teach/' + encodeURIComponent('练习二') + '/quiz.html');
  assert.match(await response.text(), /"activity_id": "练习二"/);
  assert.equal(await row('练习一').count(), 0, 'the stand-in old folder is removed again');
});

test('an entry is copied and moved through the folder picker', async () => {
  await entryAction('练习二', '复制到…');
  await page.locator('.picker-item', { hasText: '资料' }).click();
  await page.getByRole('button', { name: '复制到这里' }).click();
  await page.locator('.toast', { hasText: '已复制 1 项' }).waitFor();
  await entryAction('资料', '移动到…');
  await page.locator('.picker-item', { hasText: '练习二' }).click();
  await page.getByRole('button', { name: '移动到这里' }).click();
  await page.locator('.toast', { hasText: '已移动 1 项' }).waitFor();
  const inside = await siteFile('练习二/资料/练习二');
  assert.deepEqual(inside.items.map((item) => item.name), ['quiz.html']);
});

test('search finds entries across the site and opens their folder', async () => {
  await page.getByLabel('搜索文件名').fill('QUIZ');
  await page.getByLabel('搜索范围').selectOption('all');
  await page.getByRole('button', { name: '搜索', exact: true }).click();
  await page.locator('.list-head', { hasText: '搜索结果：2 项' }).waitFor();
  await screenshot(page, NAME, '01-search');
  await page.getByRole('button', { name: '返回文件列表' }).click();
  await row('练习二').waitFor();
});

test('a selection is downloaded as one ZIP and unpacked again', async () => {
  await row('练习二').locator('input[type=checkbox]').check();
  const download = page.waitForEvent('download');
  await page.getByRole('button', { name: '打包下载' }).click();
  const file = await (await download).path();
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(0, 2).toString(), 'PK');
  assert.ok(bytes.includes(Buffer.from('练习二/quiz.html')));

  await page.setInputFiles('.view-files input[type=file]:not([webkitdirectory])',
    { name: 'bundle.zip', mimeType: 'application/zip', buffer: bytes });
  await row('bundle.zip').waitFor();
  await entryAction('bundle.zip', '解压到当前文件夹');
  await page.locator('.toast', { hasText: '解压成功' }).waitFor();
  await screenshot(page, NAME, '02-after-extract');
});

test('chosen entries are deleted together after confirmation', async () => {
  await openView(page, 'files');
  await row('bundle.zip').locator('input[type=checkbox]').check();
  await row('练习二').locator('input[type=checkbox]').check();
  await page.locator('.selection-bar').getByRole('button', { name: '删除' }).click();
  await screenshot(page, NAME, '03-confirm-delete');
  await confirmDialog(page);
  await page.locator('.toast', { hasText: '已删除 2 项' }).waitFor();
  const root = await siteFile('');
  assert.deepEqual(root.items.map((item) => item.name).filter((name) => !['示例活动'].includes(name)), []);
  assert.deepEqual(side.problems, []);
});
