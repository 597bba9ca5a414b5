// Starts the real classroom-server binary for a browser test: a fresh temporary base folder,
// a free port on 127.0.0.1, the repository as the resource folder and test settings.

'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const repositoryRoot = path.resolve(__dirname, '..', '..', '..');
const defaultTeacherPassword = '135790';
const defaultStudentPassword = '246810';

function serverBinary() {
  const binary = process.env.CLASSROOM_SERVER_BINARY || path.join(repositoryRoot, 'build-test', 'classroom-server');
  if (!fs.existsSync(binary)) {
    throw new Error('classroom-server binary not found at ' + binary + ' (set CLASSROOM_SERVER_BINARY)');
  }
  return binary;
}

// A TCP port on 127.0.0.1 that nothing listens on right now.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function portAccepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host: '127.0.0.1' });
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Starts a server; resolves with {baseUrl, port, home, output(), stop()} once the port accepts
// connections. `environment` adds or overrides settings.
async function startServer(environment = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'classroom-browser-'));
  const port = await freePort();
  const child = spawn(serverBinary(), [], {
    cwd: home,
    env: {
      PATH: process.env.PATH,
      HOME: home,
      LANG: 'C.UTF-8',
      CLASSROOM_HOME: home,
      CLASSROOM_RESOURCES: repositoryRoot,
      CLASSROOM_PORT: String(port),
      CLASSROOM_NO_GUI: '1',
      PASSWORD_HASH_ITERATIONS: '1000',
      DISCOVERY_ADDRESS: '127.0.0.1',
      DEFAULT_TEACHER_PASSWORD: defaultTeacherPassword,
      DEFAULT_STUDENT_PASSWORD: defaultStudentPassword,
      ...environment,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  let ended = false;
  const exited = new Promise((resolve) => child.once('exit', () => { ended = true; resolve(); }));

  const deadline = Date.now() + 30000;
  while (!(await portAccepts(port))) {
    if (ended || Date.now() > deadline) {
      child.kill('SIGKILL');
      fs.rmSync(home, { recursive: true, force: true });
      throw new Error('classroom-server did not start:\n' + output);
    }
    await sleep(100);
  }

  async function stop() {
    if (!ended) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
      await exited;
      clearTimeout(timer);
    }
    fs.rmSync(home, { recursive: true, force: true });
  }

  return { baseUrl: 'http://127.0.0.1:' + port, port, home, output: () => output, stop };
}

module.exports = { startServer, repositoryRoot, defaultTeacherPassword, defaultStudentPassword };
