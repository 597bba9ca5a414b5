#!/usr/bin/env node
// Front-end load benchmark: how soon the teacher's workspace is usable and how many bytes of
// scripts and styles it loads. Signs the teacher in through the sign-in page, then opens
// /teacher.html#files RUNS times in a fresh browser profile (nothing cached, "cold") and RUNS
// times by reloading ("warm"), in Debian's headless chromium at 1920 x 1080 on 127.0.0.1.
// "Usable" is the workspace's `workspace-ready` performance mark (first view on screen),
// counted from the start of navigation. Prints one PASS/FAIL line per target and writes the
// figures to <screenshot folder>/load_time/load_time.json.
//
// Usage: CLASSROOM_SERVER_BINARY=build-web/classroom-server node bench/front_end_load_time.mjs
// Settings: BENCH_RUNS (default 7). Exit status 0 when every target passes, 1 otherwise, 2 when
// the benchmark could not run.

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { repositoryRoot, startServer } = require('../tests/browser/support/server.js');
const { DESKTOP, launchBrowser, newWatchedContext, screenshotFolder } = require('../tests/browser/support/browser.js');
const { signInTeacher, waitReady } = require('../tests/browser/support/flows.js');

const RUNS = Number(process.env.BENCH_RUNS || 7);
const USABLE_WITHIN_MILLISECONDS = 1000;
const BUDGET_BYTES = 300 * 1024;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Every script and style sheet the front end delivers, except the Chart.js copy (loaded only
// when a chart is drawn): an upper bound of what any page loads.
function ownScriptsAndStyles() {
  const files = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (/\.(js|css)$/.test(entry.name) && entry.name !== 'chart.umd.min.js') files.push(full);
    }
  };
  walk(path.join(repositoryRoot, 'statics'));
  return files.map((file) => ({ name: path.relative(repositoryRoot, file), bytes: fs.statSync(file).size }));
}

// Opens (or reloads) the workspace; gives the usable mark's time and the bytes of scripts and
// styles that came over the network.
async function measure(page, baseUrl, reload = false) {
  if (reload) await page.reload();
  else await page.goto(baseUrl + '/teacher.html#files');
  await waitReady(page);
  return page.evaluate(() => {
    const ready = performance.getEntriesByName('workspace-ready')[0];
    const transferred = performance.getEntriesByType('resource')
      .filter((entry) => /\.(js|css)(\?|$)/.test(entry.name))
      .reduce((sum, entry) => sum + entry.decodedBodySize, 0);
    return { ready: ready ? ready.startTime : null, transferred };
  });
}

async function run() {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const first = await newWatchedContext(browser, DESKTOP);
    const signedIn = await first.newPage();
    await signInTeacher(signedIn, server.baseUrl);
    const storageState = await first.context.storageState();

    const cold = [];
    let transferred = 0;
    for (let index = 0; index < RUNS; index += 1) {
      const side = await newWatchedContext(browser, { ...DESKTOP, storageState });
      const sample = await measure(await side.newPage(), server.baseUrl);
      if (sample.ready === null) throw new Error('the workspace set no workspace-ready mark');
      if (side.problems.length) throw new Error('browser problems: ' + side.problems.join('; '));
      cold.push(sample.ready);
      transferred = sample.transferred;
      await side.context.close();
    }
    const warm = [];
    await measure(signedIn, server.baseUrl);
    for (let index = 0; index < RUNS; index += 1) warm.push((await measure(signedIn, server.baseUrl, true)).ready);

    const files = ownScriptsAndStyles();
    const delivered = files.reduce((sum, file) => sum + file.bytes, 0);
    const result = {
      measured: new Date().toISOString(),
      runs: RUNS,
      cold_usable_ms_median: Math.round(median(cold)),
      cold_usable_ms_max: Math.round(Math.max(...cold)),
      warm_usable_ms_median: Math.round(median(warm)),
      warm_usable_ms_max: Math.round(Math.max(...warm)),
      workspace_scripts_and_styles_loaded_bytes: transferred,
      all_own_scripts_and_styles_bytes: delivered,
      files,
    };
    fs.writeFileSync(path.join(screenshotFolder('load_time'), 'load_time.json'), JSON.stringify(result, null, 2));

    const checks = [
      ['cold load, median of ' + RUNS, result.cold_usable_ms_median, USABLE_WITHIN_MILLISECONDS, 'ms'],
      ['warm reload, median of ' + RUNS, result.warm_usable_ms_median, USABLE_WITHIN_MILLISECONDS, 'ms'],
      ['scripts and styles the workspace loads', transferred, BUDGET_BYTES, 'bytes'],
      ['every own script and style under statics/', delivered, BUDGET_BYTES, 'bytes'],
    ];
    let passed = true;
    for (const [label, value, limit, unit] of checks) {
      const ok = value > 0 && value < limit;
      passed = passed && ok;
      console.log((ok ? 'PASS' : 'FAIL') + '  ' + label + ': ' + value + ' ' + unit + ' (target < ' + limit + ' ' + unit + ')');
    }
    console.log('cold max ' + result.cold_usable_ms_max + ' ms, warm max ' + result.warm_usable_ms_max + ' ms');
    return passed ? 0 : 1;
  } finally {
    await browser.close();
    await server.stop();
  }
}

run().then((status) => { process.exitCode = status; }, (error) => {
  console.error('bench: ' + (error && error.stack ? error.stack : error));
  process.exitCode = 2;
});
