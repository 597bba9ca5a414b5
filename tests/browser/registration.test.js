// Registration and the three-step password reset in a real browser, end to end against a local
// stand-in SMS gateway: the codes come from what the gateway received.

'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startServer } = require('./support/server');
const { DESKTOP, PHONE, launchBrowser, newWatchedContext, overflowsHorizontally, screenshot } = require('./support/browser');
const { signInTeacher } = require('./support/flows');
const { startSmsGateway } = require('./support/sms_gateway');

const NAME = 'registration';
const PHONE_NUMBER = '13912345678';
const USERNAME = 'wanglaoshi';

let gateway;
let server;
let browser;

before(async () => {
  gateway = await startSmsGateway();
  server = await startServer(gateway.serverEnvironment);
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (gateway) await gateway.stop();
});

test('a new teacher registers with an SMS code on a phone and signs in', async () => {
  const side = await newWatchedContext(browser, PHONE);
  const page = await side.newPage();
  await page.goto(server.baseUrl + '/');
  await Promise.all([page.waitForURL(/register\.html/), page.getByRole('link', { name: '注册教师账号' }).click()]);
  await screenshot(page, NAME, 'phone-01-register');

  await page.getByLabel('手机号').fill('12345');
  await page.getByRole('button', { name: '获取验证码' }).click();
  await page.locator('#register-message', { hasText: '手机号格式不正确' }).waitFor();

  await page.getByLabel('手机号').fill(PHONE_NUMBER);
  await page.getByRole('button', { name: '获取验证码' }).click();
  await page.locator('#register-message', { hasText: '验证码已发送到' + PHONE_NUMBER }).waitFor();
  const sendButton = page.locator('#register-send-code');
  assert.match(await sendButton.textContent(), /秒后重新获取/);
  assert.equal(await sendButton.isDisabled(), true);
  const code = gateway.lastCode(PHONE_NUMBER);
  assert.match(code, /^\d{6}$/);

  await page.getByLabel('短信验证码').fill(code === '999999' ? '111111' : '999999');
  await page.getByLabel('密码', { exact: true }).fill('first-pass');
  await page.getByLabel('再次输入密码').fill('first-pass');
  await page.getByLabel('学校名称或行业类型').fill('实验小学');
  await page.getByLabel('姓名（可选）').fill('王老师');
  await page.getByLabel('用户名（可选）').fill(USERNAME);
  await page.click('#register-submit');
  await page.locator('#register-message', { hasText: '验证码错误' }).waitFor();
  await screenshot(page, NAME, 'phone-02-register-wrong-code');

  await page.getByLabel('短信验证码').fill(code);
  await page.click('#register-submit');
  await page.locator('#register-done', { hasText: '注册成功' }).waitFor();
  assert.match(await page.textContent('#register-done-text'), new RegExp(USERNAME));
  assert.equal(await overflowsHorizontally(page), false);
  await screenshot(page, NAME, 'phone-03-registered');

  await signInTeacher(page, server.baseUrl, USERNAME, 'first-pass');
  assert.equal(await page.textContent('#user-name'), '王老师');
  assert.deepEqual(side.problems, []);
  await side.context.close();
});

test('the teacher resets the forgotten password in three steps', async () => {
  const side = await newWatchedContext(browser, DESKTOP);
  const page = await side.newPage();
  await page.goto(server.baseUrl + '/');
  await Promise.all([page.waitForURL(/reset-password\.html/), page.getByRole('link', { name: '忘记密码？' }).click()]);
  await screenshot(page, NAME, 'desktop-01-reset-code');

  await page.getByLabel('用户名').fill(USERNAME);
  await page.getByLabel('账号绑定的手机号').fill('13900000000');
  await page.getByRole('button', { name: '获取验证码' }).click();
  await page.locator('#code-message', { hasText: '手机号与账号不匹配' }).waitFor();

  const before = gateway.submissions.length;
  await page.getByLabel('账号绑定的手机号').fill(PHONE_NUMBER);
  await page.getByRole('button', { name: '获取验证码' }).click();
  await page.locator('#step-verify').waitFor();
  assert.equal(gateway.submissions.length, before + 1);
  assert.match(await page.textContent('#reset-resend'), /秒后重新获取/);
  await page.getByLabel('短信验证码').fill('000000');
  await page.click('#reset-verify');
  await page.locator('#verify-message', { hasText: '验证码不正确' }).waitFor();
  await screenshot(page, NAME, 'desktop-02-reset-verify');

  await page.getByLabel('短信验证码').fill(gateway.lastCode(PHONE_NUMBER));
  await page.click('#reset-verify');
  await page.locator('#step-password').waitFor();
  await page.getByLabel('新密码（至少 6 位）').fill('abc');
  await page.getByLabel('再次输入新密码').fill('abc');
  await page.click('#reset-submit');
  await page.locator('#password-message', { hasText: '密码长度至少为6位' }).waitFor();
  await page.getByLabel('新密码（至少 6 位）').fill('second-pass');
  await page.getByLabel('再次输入新密码').fill('second-pass');
  await page.click('#reset-submit');
  await page.locator('#reset-done', { hasText: '密码已重置' }).waitFor();
  await screenshot(page, NAME, 'desktop-03-reset-done');

  await signInTeacher(page, server.baseUrl, USERNAME, 'second-pass');
  assert.deepEqual(side.problems, []);
  await side.context.close();
});
