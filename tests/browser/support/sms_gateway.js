// A stand-in for the SMS gateway: an HTTPS service on 127.0.0.1 with a self-signed certificate
// (made by the openssl command) for a made-up name, which records every submitted code and
// answers success. `serverEnvironment` gives the settings that point the server at it.

'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');

const GATEWAY_NAME = 'sms-gateway.test';

function makeCertificate(folder) {
  const certificate = path.join(folder, 'gateway.crt');
  const key = path.join(folder, 'gateway.key');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-keyout', key, '-out', certificate,
    '-subj', '/CN=' + GATEWAY_NAME, '-addext', 'subjectAltName=DNS:' + GATEWAY_NAME], { stdio: 'ignore' });
  return { certificate, key };
}

// The code inside one submission: the body is Base64 of a JSON object whose `params` is the
// JSON text of a one-element list.
function submittedCode(body) {
  const fields = JSON.parse(Buffer.from(body, 'base64').toString('utf8'));
  return { phone: fields.mobiles, code: JSON.parse(fields.params)[0] };
}

// Starts the gateway; resolves with {serverEnvironment, submissions, lastCode(phone), stop()}.
function startSmsGateway() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'classroom-sms-'));
  const files = makeCertificate(folder);
  const submissions = [];
  const server = https.createServer({ cert: fs.readFileSync(files.certificate), key: fs.readFileSync(files.key) }, (request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      try {
        submissions.push(submittedCode(body));
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ rspcod: 'success', success: true }));
      } catch (error) {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ rspcod: 'InvalidMessage', success: false }));
      }
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const port = server.address().port;
      resolve({
        serverEnvironment: {
          SMS_EC_NAME: '测试学校',
          SMS_AP_ID: 'classroom',
          SMS_SECRET_KEY: 'browser-test-secret',
          SMS_SIGN_TEMPLATE: 'SIGN0001',
          SMS_VERIFY_TEMPLATE_ID: '0123456789abcdef0123456789abcdef',
          SMS_API_URL: 'https://127.0.0.1:' + port + '/sms/tmpsubmit',
          SMS_CA_FILE: files.certificate,
          SMS_TLS_NAME: GATEWAY_NAME,
          SMS_TIMEOUT_SECONDS: '10',
        },
        submissions,
        lastCode(phone) {
          const found = submissions.filter((submission) => submission.phone === phone);
          return found.length ? found[found.length - 1].code : '';
        },
        stop: () => new Promise((done) => {
          server.close(() => {
            fs.rmSync(folder, { recursive: true, force: true });
            done();
          });
          server.closeAllConnections();
        }),
      });
    });
  });
}

module.exports = { startSmsGateway };
