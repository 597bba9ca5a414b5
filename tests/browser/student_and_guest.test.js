// The student's view and guest browsing in a real browser: a private student signs in on a
// phone and sees only the activities opened to students, whose pages open in the same tab; a
// visitor without an account browses the public folders and their content.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { api, signInTeacher } = require('./support/flows');

const NAME = 'student_and_guest';
const PAGE = '<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>练习</title></head><body><h1 id="title">课堂练习</h1></body></html>';
let server;
let browser;

// A task folder of teach with one page and the given sharing flags.
async function makeFolder(page, name, flags) {
  const made = await api(page, 'POST', '/api/teacher/folder', { teacher: 'teach', path: '', name });
  assert.equal(made.status, 200, JSON.stringify(made.body));
  const uploaded = await page.request.post(new URL('/api/teacher/upload', page.url()).toString(), {
    multipart: { path: name, teacher: 'teach', files: { name: 'practice.html', mimeType: 'text/html', buffer: Buffer.from(PAGE) } },
  });
  assert.equal(uploaded.status(), 200, await uploaded.text());
  const meta = await api(page, 'PUT', '/api/teacher/tasks/' + encodeURIComponent(name) + '?teacher=teach', flags);
  assert.equal(meta.status, 200, JSON.stringify(meta.body));
}

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  const side = await newWatchedContext(browser, DESKTOP);
  const page = await side.newPage();
  await signInTeacher(page, server.baseUrl);
  await makeFolder(page, '开放给学生', { allowPrivateStudents: true });
  await makeFolder(page, '未开放', {});
  await makeFolder(page, '公开课', { public: true });
  const added = await api(page, 'POST', '/api/teacher/private-students', { id: 'S01', name: '陈小红', password: 'chen2025' });
  assert.equal(added.status, 200, JSON.stringify(added.body));
  await side.context.close();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

for (const [label, device] of [['phone', PHONE], ['desktop', DESKTOP]]) {
  test('a student sees only the activities opened to students (' + label + ')', async () => {
    const side = await newWatchedContext(browser, device);
    const page = await side.newPage();
    await page.goto(server.baseUrl + '/#student');
    await page.fill('#student-teacher', 'teach');
    await page.fill('#student-id', 'S01');
    await page.fill('#student-password', 'chen2025');
    await Promise.all([page.waitForURL(/student\.html/), page.click('#student-submit')]);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const cards = await page.locator('.task-card strong').allTextContents();
    assert.deepEqual(cards.map((text) => text.trim()).sort(), ['开放给学生', '示例活动'].sort());
    assert.equal(await overflowsHorizontally(page), false);
    await screenshot(page, NAME, label + '-01-student-activities');

    await page.locator('.task-card', { hasText: '开放给学生' }).click();
    const link = page.locator('a.file-name', { hasText: 'practice.html' });
    await link.waitFor();
    assert.equal(await link.getAttribute('target'), null, 'pages open in the same tab');
    await screenshot(page, NAME, label + '-02-student-folder');
    await Promise.all([page.waitForURL(/\/templates\/teach\//), link.click()]);
    assert.equal(await page.textContent('#title'), '课堂练习');
    await page.goBack();
    await link.waitFor();

    const closed = await api(page, 'GET', '/api/student/folder-content?path=' + encodeURIComponent('teach/未开放'));
    assert.equal(closed.status, 403);
    await page.getByRole('button', { name: '退出' }).click();
    await page.waitForURL(/\/(#.*)?$/);
    assert.deepEqual(side.problems, []);
    await side.context.close();
  });

  test('a visitor browses the public folders without signing in (' + label + ')', async () => {
    const side = await newWatchedContext(browser, device);
    const page = await side.newPage();
    await page.goto(server.baseUrl + '/#guest');
    await Promise.all([page.waitForURL(/browse\.html/), page.getByRole('link', { name: '浏览全部公开文件夹' }).click()]);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const cards = (await page.locator('.task-card strong').allTextContents()).map((text) => text.trim());
    assert.ok(cards.includes('公开课'));
    assert.ok(!cards.includes('未开放') && !cards.includes('开放给学生'));
    assert.equal(await overflowsHorizontally(page), false);
    await screenshot(page, NAME, label + '-03-guest-folders');
    await page.locator('.task-card', { hasText: '公开课' }).click();
    const link = page.locator('a.file-name', { hasText: 'practice.html' });
    await link.waitFor();
    await screenshot(page, NAME, label + '-04-guest-folder');
    await Promise.all([page.waitForURL(/\/templates\/teach\//), link.click()]);
    assert.equal(await page.textContent('#title'), '课堂练习');
    assert.deepEqual(side.problems, []);
    await side.context.close();
  });
}
