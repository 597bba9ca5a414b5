// A stand-in for the text model: an OpenAI-style chat-completions service on 127.0.0.1 that
// answers every request, after an optional delay, with a fixed page wrapped in prose and a
// Markdown fence (as real models do).

'use strict';

const http = require('node:http');

const GENERATED_PAGE = `<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>AI 生成的投票</title></head>
<body>
  <h1>课堂投票</h1>
  <input id="student_id" placeholder="学号">
  <input type="hidden" id="teacher" name="teacher">
  <input type="hidden" id="activity_id" name="activity_id">
  <button id="vote">投票</button>
  <p id="result"></p>
  <script>
    const pathParts = window.location.pathname.split('/');
    const teacher = decodeURIComponent(pathParts[2]);
    const activityId = decodeURIComponent(pathParts[pathParts.length - 2]);
    document.getElementById('teacher').value = teacher;
    document.getElementById('activity_id').value = activityId;
    document.getElementById('result').textContent = '活动：' + activityId;
  </script>
</body>
</html>`;

// Starts the service; resolves with {baseUrl, requests, stop()}; `requests` collects the
// parsed bodies that arrived.
function startLocalModel({ delayMilliseconds = 0 } = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      try {
        requests.push({ url: request.url, authorization: request.headers.authorization, body: JSON.parse(body) });
      } catch (error) {
        requests.push({ url: request.url, body: null });
      }
      setTimeout(() => {
        const answer = {
          id: 'local-1',
          object: 'chat.completion',
          choices: [{ index: 0, message: { role: 'assistant', content: '好的，页面如下：\n```html\n' + GENERATED_PAGE + '\n```\n祝教学顺利。' }, finish_reason: 'stop' }],
          usage: { prompt_tokens: 100, completion_tokens: 200, total_tokens: 300 },
        };
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(answer));
      }, delayMilliseconds);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        baseUrl: 'http://127.0.0.1:' + server.address().port + '/v1',
        requests,
        // The server under test keeps its connection to the model alive; close it too.
        stop: () => new Promise((done) => { server.close(done); server.closeAllConnections(); }),
      });
    });
  });
}

module.exports = { startLocalModel, GENERATED_PAGE };
