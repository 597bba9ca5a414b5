// Steps that several browser tests share: signing in through the real sign-in page (the test
// build's captcha answer carries the code), and calls of the JSON routes with a page's cookies.

'use strict';

const assert = require('node:assert/strict');
const { defaultTeacherPassword } = require('./server');

// Opens the sign-in page and signs the teacher in; resolves once the workspace is usable.
async function signInTeacher(page, baseUrl, username = 'teach', password = defaultTeacherPassword) {
  const captcha = page.waitForResponse((response) => response.url().includes('/api/captcha'));
  await page.goto(baseUrl + '/');
  const answer = await (await captcha).json();
  assert.ok(answer.test_code, 'the test build answers the captcha code');
  await page.fill('#teacher-username', username);
  await page.fill('#teacher-password', password);
  await page.fill('#teacher-captcha', answer.test_code);
  await Promise.all([page.waitForURL(/\/teacher\.html/), page.click('#teacher-submit')]);
  await waitReady(page);
}

// Waits until the workspace has shown its first view.
async function waitReady(page) {
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
}

// Shows a workspace view by its hash ("files", "data?task=x") and waits until it has been
// rendered with its content.
async function openView(page, hash) {
  const before = await page.evaluate(() => Number(document.getElementById('view').dataset.renders || 0));
  await page.evaluate((target) => {
    // The same hash again makes no change event, so one is sent to show the view afresh.
    if (decodeURIComponent(window.location.hash) === '#' + target) window.dispatchEvent(new HashChangeEvent('hashchange'));
    else window.location.hash = target;
  }, hash);
  await page.waitForFunction((count) => Number(document.getElementById('view').dataset.renders || 0) > count, before);
}

// Calls a JSON route with the page's session; resolves with {status, body}.
async function api(page, method, url, body) {
  const response = await page.request.fetch(url.startsWith('http') ? url : new URL(url, page.url()).toString(), {
    method, data: body === undefined ? undefined : body,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
  });
  let json = null;
  try {
    json = await response.json();
  } catch (error) {
    json = null;
  }
  return { status: response.status(), body: json };
}

// Clicks the primary button of the open dialog.
async function confirmDialog(page) {
  await page.click('.dialog-backdrop .dialog-actions .btn-primary, .dialog-backdrop .dialog-actions .btn-danger');
}

module.exports = { signInTeacher, waitReady, openView, api, confirmDialog };
