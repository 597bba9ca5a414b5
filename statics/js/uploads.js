// Uploading files and whole folders into the teacher's site, one request per file so that each
// file shows its own progress bar.

import { errorText, upload } from './api.js';
import { siteTeacherName } from './site.js';
import { formatSize, h } from './ui.js';

const PARALLEL_UPLOADS = 3;

// Collects {file, name} pairs from a drop: folders are walked, and `name` carries the path
// inside the dropped folder ("unit1/img/a.png") so the server rebuilds the folders.
export async function filesFromDrop(dataTransfer) {
  const items = Array.from(dataTransfer.items || []);
  const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  if (!entries.length || entries.some((entry) => !entry)) {
    return Array.from(dataTransfer.files || []).map((file) => ({ file, name: file.name }));
  }
  const collected = [];
  for (const entry of entries) await walkEntry(entry, '', collected);
  return collected;
}

async function walkEntry(entry, prefix, collected) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    collected.push({ file, name: prefix + entry.name });
    return;
  }
  if (!entry.isDirectory) return;
  const reader = entry.createReader();
  // A directory reader hands its entries out in batches until it gives an empty one.
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (!batch.length) break;
    for (const child of batch) await walkEntry(child, prefix + entry.name + '/', collected);
  }
}

// Pairs from a file input; a folder input gives each file's path inside the chosen folder.
export function filesFromInput(input) {
  return Array.from(input.files || []).map((file) => ({ file, name: file.webkitRelativePath || file.name }));
}

// Uploads the pairs into the folder `path` of the site, showing one line with a progress bar per
// file in `listElement`. Resolves with {stored, failed} once every file has finished.
export async function uploadFiles(pairs, path, listElement) {
  const queue = pairs.map((pair) => ({ ...pair, row: uploadRow(pair) }));
  for (const item of queue) listElement.appendChild(item.row.element);
  let stored = 0;
  let failed = 0;
  async function worker() {
    while (queue.length) {
      const item = queue.shift();
      if (await uploadOne(item, path)) stored += 1;
      else failed += 1;
    }
  }
  const workers = [];
  for (let index = 0; index < Math.min(PARALLEL_UPLOADS, queue.length); index += 1) workers.push(worker());
  await Promise.all(workers);
  return { stored, failed };
}

function uploadRow(pair) {
  const bar = h('progress', { max: 100, value: 0 });
  const state = h('span', { class: 'upload-state', text: '等待上传' });
  const element = h('li', { class: 'upload-item' },
    h('span', { class: 'upload-name', text: pair.name, title: pair.name }), state, bar);
  return { element, bar, state };
}

async function uploadOne(item, path) {
  const form = new FormData();
  form.append('path', path);
  form.append('teacher', siteTeacherName());
  form.append('files', item.file, item.name);
  const { row } = item;
  row.state.textContent = '0%';
  try {
    const answer = await upload('/api/teacher/upload', form, (sent, total) => {
      const percent = total ? Math.floor((sent / total) * 100) : 0;
      row.bar.value = percent;
      row.state.textContent = percent + '%';
    });
    if (answer.success) {
      row.bar.value = 100;
      row.state.textContent = '完成 · ' + formatSize(item.file.size);
      row.element.classList.add('is-done');
      return true;
    }
    const reason = (answer.errors && answer.errors[0]) || answer.message || '上传失败';
    row.state.textContent = '失败：' + reason;
  } catch (error) {
    row.state.textContent = '失败：' + errorText(error);
  }
  row.element.classList.add('is-failed');
  return false;
}
