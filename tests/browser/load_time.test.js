// The workspace becomes usable in a fresh browser profile and on reload: it marks the moment
// its first view is on screen. How soon that happens, and how many bytes it loads, is measured
// by bench/front_end_load_time.mjs, not here.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, launchBrowser, newWatchedContext } = require('./support/browser');
const { signInTeacher, waitReady } = require('./support/flows');

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

async function readyMark(page) {
  await waitReady(page);
  return page.evaluate(() => performance.getEntriesByName('workspace-ready').length);
}

test('the workspace becomes usable, cold and on reload', async () => {
  const first = await newWatchedContext(browser, DESKTOP);
  const signedIn = await first.newPage();
  await signInTeacher(signedIn, server.baseUrl);
  const storageState = await first.context.storageState();

  const cold = await newWatchedContext(browser, { ...DESKTOP, storageState });
  const page = await cold.newPage();
  await page.goto(server.baseUrl + '/teacher.html#files');
  assert.equal(await readyMark(page), 1);
  await page.waitForSelector('.view-files .file-row');
  assert.deepEqual(cold.problems, []);
  await cold.context.close();

  await signedIn.reload();
  assert.equal(await readyMark(signedIn), 1);
  assert.deepEqual(first.problems, []);
});
