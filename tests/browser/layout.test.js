// Every page and workspace view at a phone's 375 px and a desktop's 1920 px: no horizontal
// overflow, no console error, no request leaving the machine; a screenshot of each.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { api, openView, signInTeacher } = require('./support/flows');

const NAME = 'layout';
const VIEWS = ['files', 'files?path=示例活动', 'ai', 'data', 'data?task=示例活动', 'assignments', 'assignments?edit=', 'students',
  'shared', 'public', 'account', 'admin?tab=teachers', 'admin?tab=classes', 'admin?tab=roster', 'admin?tab=ai',
  'admin?tab=templates'];
// Pages that need no sign-in, each waited for by one of its elements.
const OPEN_PAGES = [['register', '/register.html', '#register-form'], ['reset-password', '/reset-password.html', '#step-code'],
  ['browse', '/browse.html', 'body[data-ready="true"]']];

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  // One record in the sample activity, so that its table and charts have content.
  const response = await fetch(server.baseUrl + '/api/submit', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ teacher: 'teach', activity_id: '示例活动', student_id: 'S100', q1: 'B', q2: 'B', q3: 'C', q4: 'D', q5: 'A', score: 80 }),
  });
  assert.equal(response.status, 201);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

for (const [label, device] of [['phone', PHONE], ['desktop', DESKTOP]]) {
  test('every view fits a ' + label + ' screen without errors', async () => {
    const side = await newWatchedContext(browser, device);
    const page = await side.newPage();

    await page.goto(server.baseUrl + '/');
    await page.waitForSelector('#captcha-image[src^="data:image/png"]');
    assert.equal(await overflowsHorizontally(page), false, 'sign-in page');
    await screenshot(page, NAME, label + '-login');
    await page.getByRole('tab', { name: '访客浏览' }).click();
    await page.locator('#guest-tasks a', { hasText: '示例活动' }).waitFor();
    await screenshot(page, NAME, label + '-login-guest');
    for (const [name, address, ready] of OPEN_PAGES) {
      await page.goto(server.baseUrl + address);
      await page.waitForSelector(ready);
      assert.equal(await overflowsHorizontally(page), false, name + ' page');
      await screenshot(page, NAME, label + '-' + name);
    }

    await signInTeacher(page, server.baseUrl);
    for (const view of VIEWS) {
      await openView(page, view);
      if (view.startsWith('data?')) await page.waitForSelector('.chart-box canvas');
      assert.equal(await overflowsHorizontally(page), false, 'view ' + view);
      await screenshot(page, NAME, label + '-' + view.replace(/[?=]/g, '-'));
    }

    // A dialog and the per-entry menu on the file manager.
    await openView(page, 'files');
    await page.locator('.file-row', { hasText: '示例活动' }).locator('.file-actions button').click();
    await page.waitForSelector('.dialog .menu-list');
    assert.equal(await overflowsHorizontally(page), false, 'entry menu');
    await screenshot(page, NAME, label + '-files-menu');
    await page.keyboard.press('Escape');

    const sample = await side.newPage();
    await sample.goto(server.baseUrl + '/templates/teach/' + encodeURIComponent('示例活动') + '/stats.html');
    await sample.waitForFunction(() => document.getElementById('count').textContent === '1');
    assert.equal(await overflowsHorizontally(sample), false, 'sample statistics page');
    await screenshot(sample, NAME, label + '-sample-stats');

    assert.deepEqual(side.problems, []);
    await side.context.close();
  });
}

test('the sample quiz page carries the question markup that question extraction reads', async () => {
  const side = await newWatchedContext(browser, DESKTOP);
  const page = await side.newPage();
  await signInTeacher(page, server.baseUrl);
  const answer = await api(page, 'POST', '/api/ai/generate-task-questions',
    { teacher: 'teach', activity_id: '示例活动', html_file_path: '示例活动/index.html' });
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  assert.equal(Object.keys(answer.body.data.questions).length, 5);
  assert.deepEqual(answer.body.data.options.question_1, ['A. 杜甫', 'B. 李白', 'C. 白居易', 'D. 王维']);
  assert.equal(answer.body.data.public, true);
  await side.context.close();
});
