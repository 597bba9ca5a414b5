// A page generated through the AI studio against a local stand-in text model: the job shows its
// waiting state while the model works, then a link to the saved page, which opens and names its
// activity from its own address.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { startLocalModel } = require('./support/local_model');
const { api, openView, signInTeacher } = require('./support/flows');

const NAME = 'ai_generation';
let server;
let model;
let browser;

before(async () => {
  server = await startServer();
  model = await startLocalModel({ delayMilliseconds: 2500 });
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (model) await model.stop();
  if (server) await server.stop();
});

async function pointTextModelAtLocalService(page) {
  const current = await api(page, 'GET', '/api/ai/config');
  const config = current.body.config;
  config.text_model = { ...config.text_model, base_url: model.baseUrl, api_key: 'local-test-key-0123456789', model: 'local-plus' };
  const saved = await api(page, 'POST', '/api/ai/config', config);
  assert.equal(saved.status, 200, JSON.stringify(saved.body));
}

for (const [label, device] of [['desktop', DESKTOP], ['phone', PHONE]]) {
  test('the AI studio generates a page through the text model (' + label + ')', async () => {
    const side = await newWatchedContext(browser, device);
    const page = await side.newPage();
    await signInTeacher(page, server.baseUrl);
    await pointTextModelAtLocalService(page);
    await openView(page, 'ai');
    const folder = 'AI投票' + label;
    const card = page.locator('.page-generator');
    await card.getByLabel('网页需求').fill('做一个课堂投票页面，四个选项，提交后显示结果');
    await card.getByLabel('保存到文件夹').fill(folder);
    await card.getByLabel('文件名').fill('vote.html');
    await page.getByRole('button', { name: '开始生成' }).click();

    const running = page.locator('.job.is-running');
    await running.waitFor();
    assert.match(await running.textContent(), /正在生成，已等待/);
    await screenshot(page, NAME, label + '-01-waiting');

    const done = page.locator('.job.is-done');
    await done.waitFor({ timeout: 60000 });
    const link = done.locator('a.job-link');
    const href = await link.getAttribute('href');
    assert.equal(href, '/templates/teach/' + folder + '/vote_-plus.html');
    assert.equal(await overflowsHorizontally(page), false);
    await screenshot(page, NAME, label + '-02-done');

    const sent = model.requests[model.requests.length - 1];
    assert.equal(sent.authorization, 'Bearer local-test-key-0123456789');
    assert.ok(sent.body.messages[1].content.includes('做一个课堂投票页面'));

    const generated = await side.newPage();
    await generated.goto(server.baseUrl + encodeURI(href));
    assert.equal(await generated.textContent('#result'), '活动：' + folder);
    await screenshot(generated, NAME, label + '-03-generated-page');
    assert.deepEqual(side.problems, []);
    await side.context.close();
  });
}
