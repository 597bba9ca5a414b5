// Reading submission records: which keys are the students' answers, their values as text, the
// distribution of each answer for charts, and the CSV export.

// Keys the data platform adds or that name the activity; everything else is the page's own.
const SYSTEM_KEYS = new Set(['teacher', 'activity_id', 'task', 'task_name', 'student_id',
  '_server_timestamp', '_files', '_filename', '_meta']);

// The record's answer fields as [key, value] pairs, nested objects opened one level
// ("answers.q1").
export function answerFields(record) {
  const fields = [];
  for (const [key, value] of Object.entries(record)) {
    if (SYSTEM_KEYS.has(key)) continue;
    if (value && typeof value === 'object' && !Array.isArray(value)) {
      for (const [inner, innerValue] of Object.entries(value)) fields.push([key + '.' + inner, innerValue]);
    } else {
      fields.push([key, value]);
    }
  }
  return fields;
}

// Every answer key of the records, in first-seen order.
export function answerKeys(records) {
  const keys = [];
  const seen = new Set();
  for (const record of records) {
    for (const [key] of answerFields(record)) {
      if (!seen.has(key)) {
        seen.add(key);
        keys.push(key);
      }
    }
  }
  return keys;
}

// A value as one line of text.
export function valueText(value) {
  if (value === undefined || value === null) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

function fieldValue(record, key) {
  for (const [candidate, value] of answerFields(record)) if (candidate === key) return value;
  return undefined;
}

// For each answer key with few distinct answers (a choice question), the counts per answer:
// [{key, labels, counts, answered}]. Free-text answers (many distinct values) are left out.
export function distributions(records, maximumChoices = 12) {
  const result = [];
  for (const key of answerKeys(records)) {
    const counts = new Map();
    let answered = 0;
    for (const record of records) {
      const value = fieldValue(record, key);
      const values = Array.isArray(value) ? value : [value];
      let counted = false;
      for (const item of values) {
        if (item === undefined || item === null || item === '' || typeof item === 'object') continue;
        const label = String(item);
        counts.set(label, (counts.get(label) || 0) + 1);
        counted = true;
      }
      if (counted) answered += 1;
    }
    if (!counts.size || counts.size > maximumChoices) continue;
    if (counts.size === answered && answered > 4) continue;  // every answer different: free text
    const labels = Array.from(counts.keys()).sort((a, b) => a.localeCompare(b, 'zh-CN', { numeric: true }));
    result.push({ key, labels, counts: labels.map((label) => counts.get(label)), answered });
  }
  return result;
}

// The question text that a task's stored questions give for an answer key ("q2", "answer2",
// "answers.q2", "question_2" all name question 2), or "".
export function questionTitle(key, questions) {
  if (!questions) return '';
  const number = /(\d+)$/.exec(key);
  if (!number) return '';
  return questions['question_' + Number(number[1])] || '';
}

// The stored option texts of the question that an answer key names, or an empty list.
export function questionOptions(key, options) {
  if (!options) return [];
  const number = /(\d+)$/.exec(key);
  if (!number) return [];
  const list = options['question_' + Number(number[1])];
  return Array.isArray(list) ? list : [];
}

function csvCell(text) {
  const value = valueText(text);
  return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
}

// The records as CSV text (with a byte-order mark so spreadsheet programs read UTF-8).
export function toCsv(records) {
  const keys = answerKeys(records);
  const header = ['提交时间', '学号', ...keys, '附件', '记录文件'];
  const lines = [header.map(csvCell).join(',')];
  for (const record of records) {
    const files = (record._files || []).map((file) => file.url || file.saved_name || '').join(' ');
    const row = [record._server_timestamp, record.student_id, ...keys.map((key) => fieldValue(record, key)), files, record._filename];
    lines.push(row.map(csvCell).join(','));
  }
  return '\ufeff' + lines.join('\r\n') + '\r\n';
}
