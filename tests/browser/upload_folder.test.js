// Uploading a whole folder through the folder picker, with a progress bar per file, and a file
// dropped onto the file manager.

'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, launchBrowser, newWatchedContext, screenshot } = require('./support/browser');
const { api, signInTeacher } = require('./support/flows');

const NAME = 'upload_folder';
let server;
let browser;
let side;
let page;
let temporary;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  side = await newWatchedContext(browser, DESKTOP);
  page = await side.newPage();
  await signInTeacher(page, server.baseUrl);
  temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'classroom-upload-'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (temporary) fs.rmSync(temporary, { recursive: true, force: true });
});

test('a folder upload rebuilds the folders and shows a progress bar per file', async () => {
  const unit = path.join(temporary, '第一单元');
  fs.mkdirSync(path.join(unit, 'img'), { recursive: true });
  fs.writeFileSync(path.join(unit, 'index.html'), '<!DOCTYPE html><title>第一单元</title><p>你好</p>');
  fs.writeFileSync(path.join(unit, 'img', 'big photo.png'), crypto.randomBytes(3 * 1024 * 1024));
  fs.writeFileSync(path.join(unit, 'notes.txt'), '备课笔记');

  await page.setInputFiles('.view-files input[webkitdirectory]', unit);
  const items = page.locator('.upload-item');
  await items.first().waitFor();
  assert.equal(await items.count(), 3);
  assert.equal(await page.locator('.upload-item progress').count(), 3);
  await page.waitForFunction(() => document.querySelectorAll('.upload-item.is-done').length === 3);
  await screenshot(page, NAME, '01-folder-uploaded');

  const listing = await api(page, 'GET', '/api/teacher/files?teacher=teach&path=' + encodeURIComponent('第一单元/img'));
  assert.deepEqual(listing.body.items.map((item) => item.name), ['big_photo.png']);
  assert.equal(listing.body.items[0].size, 3 * 1024 * 1024);
  await page.locator('.file-row .file-name', { hasText: '第一单元' }).waitFor();
});

test('a file dropped on the file manager is uploaded into the open folder', async () => {
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['拖放的内容'], 'dropped.txt', { type: 'text/plain' }));
    const target = document.querySelector('.drop-zone');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }
  });
  await page.locator('.file-row .file-name', { hasText: 'dropped.txt' }).waitFor();
  const listing = await api(page, 'GET', '/api/teacher/files?teacher=teach');
  assert.ok(listing.body.items.some((item) => item.name === 'dropped.txt'));
  assert.deepEqual(side.problems, []);
});
