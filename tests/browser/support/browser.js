// Debian's chromium driven by playwright-core, with the flags that keep it from reaching any
// outside host, plus what every test checks: console errors, page errors and requests that
// would leave the machine (they are refused and recorded).

'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { repositoryRoot } = require('./server');

const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const PHONE = { viewport: { width: 375, height: 740 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const DESKTOP = { viewport: { width: 1920, height: 1080 } };

// Launches the browser; playwright gives it a fresh temporary profile.
function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS, headless: true });
}

function isLocal(url) {
  if (!/^https?:/.test(url)) return true;
  const host = new URL(url).hostname;
  return host === '127.0.0.1' || host === 'localhost';
}

// A new browser context with the watchers installed. `problems` collects console errors, page
// errors and outside requests as texts; `allow(pattern)` excuses expected console errors.
async function newWatchedContext(browser, options = {}) {
  const context = await browser.newContext({ locale: 'zh-CN', acceptDownloads: true, ...options });
  const problems = [];
  const allowed = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (isLocal(url)) return route.continue();
    problems.push('outside request: ' + url);
    return route.abort();
  });
  context.on('page', (page) => watchPage(page, problems, allowed));
  return {
    context,
    problems,
    allow: (pattern) => allowed.push(pattern),
    async newPage() {
      const page = await context.newPage();
      return page;
    },
  };
}

function watchPage(page, problems, allowed) {
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const text = message.text() + ' @ ' + (message.location().url || page.url());
    if (allowed.some((pattern) => pattern.test(text))) return;
    problems.push('console error: ' + text);
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
}

// The folder for this run's screenshots (never the source tree).
function screenshotFolder(testName) {
  const base = process.env.CLASSROOM_SCREENSHOT_FOLDER || path.join(repositoryRoot, 'build-test', 'browser-screenshots');
  const folder = path.join(base, testName);
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// Saves a full-page screenshot under the test's folder.
async function screenshot(page, testName, name) {
  const file = path.join(screenshotFolder(testName), name + '.png');
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

// True when the page is wider than its viewport (a horizontal scroll bar on a phone).
function overflowsHorizontally(page) {
  return page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth + 1);
}

module.exports = {
  launchBrowser, newWatchedContext, screenshot, screenshotFolder, overflowsHorizontally, PHONE, DESKTOP,
};
