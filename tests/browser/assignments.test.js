// Assignments in a real browser: the teacher creates one with classes, questions of several
// types, the switches and a grading instruction, edits it, and deletes it.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { api, confirmDialog, openView, signInTeacher } = require('./support/flows');

const NAME = 'assignments';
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

async function onlyAssignment(page) {
  const list = await api(page, 'GET', '/api/assignments');
  assert.equal(list.body.assignments.length, 1);
  return list.body.assignments[0];
}

for (const [label, device] of [['desktop', DESKTOP], ['phone', PHONE]]) {
  test('an assignment is created, edited and deleted (' + label + ')', async () => {
    const side = await newWatchedContext(browser, device);
    const page = await side.newPage();
    await signInTeacher(page, server.baseUrl);
    for (const name of ['五年级1班', '五年级2班']) {
      await api(page, 'POST', '/api/classes', { name, headTeacher: 'teach' });
    }

    await openView(page, 'assignments');
    await page.locator('.placeholder', { hasText: '还没有作业' }).waitFor();
    await screenshot(page, NAME, label + '-01-empty');
    await page.getByRole('button', { name: '新建作业' }).click();
    await page.getByLabel('作业标题').waitFor();
    await page.getByRole('button', { name: '创建作业' }).click();
    await page.locator('.form-message', { hasText: '请填写作业标题' }).waitFor();

    await page.getByLabel('作业标题').fill('分数的认识');
    await page.getByLabel('作业说明').fill('完成下面的题目');
    await page.locator('.check-item', { hasText: '五年级2班' }).locator('input').check();
    await page.getByLabel('自动批改').check();
    await page.getByLabel('批改要求', { exact: true }).fill('按步骤给分');
    await page.getByRole('button', { name: '添加题目' }).click();
    await page.getByLabel('第 1 题题目').fill('二分之一和四分之二哪个大？');
    await page.getByLabel('第 1 题选项 A').fill('二分之一大');
    await page.getByLabel('第 1 题选项 B').fill('一样大');
    await page.getByLabel('第 1 题答案').fill('B');
    await page.getByRole('button', { name: '添加题目' }).click();
    await page.getByLabel('第 2 题题型').selectOption('short');
    await page.getByLabel('第 2 题题目').fill('用自己的话说说什么是分数');
    assert.equal(await page.getByLabel('第 2 题选项 A').count(), 0);
    assert.equal(await overflowsHorizontally(page), false);
    await screenshot(page, NAME, label + '-02-editor');
    await page.getByRole('button', { name: '创建作业' }).click();

    const row = page.locator('tr', { hasText: '分数的认识' });
    await row.waitFor();
    const created = await onlyAssignment(page);
    assert.deepEqual(created.classNames, ['五年级2班']);
    assert.equal(created.autoGradingEnabled, true);
    assert.equal(created.aiToolsEnabled, false);
    assert.equal(created.showAnswer, true);
    assert.equal(created.gradingPrompt, '按步骤给分');
    assert.deepEqual(created.questions.map((question) => question.type), ['single', 'short']);
    assert.deepEqual(created.questions[0].options, ['二分之一大', '一样大']);
    assert.equal(created.questions[0].answer, 'B');
    await screenshot(page, NAME, label + '-03-list');

    await row.getByRole('button', { name: '编辑' }).click();
    await page.getByLabel('作业标题').waitFor();
    assert.equal(await page.getByLabel('第 1 题答案').inputValue(), 'B');
    await page.getByLabel('作业标题').fill('分数的初步认识');
    await page.locator('.check-item', { hasText: '五年级1班' }).locator('input').check();
    await page.getByLabel('提交后显示答案').uncheck();
    await page.getByRole('button', { name: '删除此题' }).nth(1).click();
    await page.getByRole('button', { name: '保存修改' }).click();
    await page.locator('tr', { hasText: '分数的初步认识' }).waitFor();
    const edited = await onlyAssignment(page);
    assert.equal(edited.id, created.id);
    assert.equal(edited.createdAt, created.createdAt);
    assert.deepEqual(edited.classNames, ['五年级2班', '五年级1班']);
    assert.equal(edited.showAnswer, false);
    assert.equal(edited.questions.length, 1);

    await page.locator('tr', { hasText: '分数的初步认识' }).getByRole('button', { name: '删除' }).click();
    await confirmDialog(page);
    await page.locator('.placeholder', { hasText: '还没有作业' }).waitFor();
    assert.equal((await api(page, 'GET', '/api/assignments')).body.assignments.length, 0);
    assert.deepEqual(side.problems, []);
    await side.context.close();
  });
}
