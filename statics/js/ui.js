// Building blocks of the pages: element builder, toasts, modal dialogs, form dialogs, busy
// buttons, copying and downloads. Everything is plain DOM; text always goes in as text, never
// as HTML, so names and answers from the server cannot inject markup.

// Makes an element. `props`: class, text, html-free attributes (`attrs`), dataset, style,
// event handlers as onClick/onInput/..., and any other property set directly (value, checked,
// disabled, href, type, ...). Children: nodes, texts, or arrays of them; null and false skip.
export function h(tag, props, ...children) {
  const element = document.createElement(tag);
  if (props) {
    for (const [key, value] of Object.entries(props)) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'class') element.className = value;
      else if (key === 'text') element.textContent = value;
      else if (key === 'attrs') for (const [name, text] of Object.entries(value)) element.setAttribute(name, text);
      else if (key === 'dataset') Object.assign(element.dataset, value);
      else if (key === 'style') element.setAttribute('style', value);
      else if (key.startsWith('on') && typeof value === 'function') {
        element.addEventListener(key.slice(2).toLowerCase(), value);
      } else element[key] = value;
    }
  }
  append(element, children);
  return element;
}

function append(parent, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) append(parent, child);
    else parent.appendChild(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

// Replaces every child of `element` by `children`.
export function replaceChildren(element, ...children) {
  while (element.firstChild) element.removeChild(element.firstChild);
  append(element, children);
  return element;
}

// The icon sprite (statics/img/icons.svg) is fetched once and placed in the page, so that every
// icon refers to it locally instead of asking the server for the file again.
let spriteLoading = null;

export function loadIconSprite() {
  if (spriteLoading) return spriteLoading;
  spriteLoading = fetch('/img/icons.svg').then((response) => (response.ok ? response.text() : ''))
    .then((text) => {
      if (!text) return;
      const holder = document.createElement('div');
      holder.setAttribute('aria-hidden', 'true');
      holder.style.cssText = 'position:absolute;width:0;height:0;overflow:hidden';
      // Our own delivered file; its symbols get an "icon-" prefix so they cannot clash with ids.
      holder.innerHTML = text.replace(/<symbol id="/g, '<symbol id="icon-');
      document.body.insertBefore(holder, document.body.firstChild);
    }).catch(() => {});
  return spriteLoading;
}

// An icon from the shared sprite, sized by CSS.
export function icon(name) {
  loadIconSprite();
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('class', 'icon');
  svg.setAttribute('aria-hidden', 'true');
  const use = document.createElementNS(ns, 'use');
  use.setAttribute('href', '#icon-' + name);
  svg.appendChild(use);
  return svg;
}

// A button; `kind` is one of primary, danger, plain (default), link; `iconName` optional;
// `hint` names an icon-only button for screen readers and shows as its tooltip.
export function button(label, onClick, kind = 'plain', iconName = '', hint = '') {
  const attrs = hint ? { 'aria-label': hint, title: hint } : null;
  return h('button', { type: 'button', class: 'btn btn-' + kind, onClick, attrs },
    iconName ? icon(iconName) : null, label ? h('span', { text: label }) : null);
}

// ---------------------------------------------------------------- toasts

let toastArea = null;

// Shows a short message at the top of the screen; errors stay longer.
export function toast(message, kind = 'info') {
  if (!toastArea) {
    toastArea = h('div', { class: 'toast-area', attrs: { 'aria-live': 'polite' } });
    document.body.appendChild(toastArea);
  }
  const item = h('div', { class: 'toast toast-' + kind, attrs: { role: kind === 'error' ? 'alert' : 'status' } },
    message);
  toastArea.appendChild(item);
  const lifetime = kind === 'error' ? 6000 : 3000;
  setTimeout(() => {
    item.classList.add('toast-leaving');
    setTimeout(() => item.remove(), 300);
  }, lifetime);
  return item;
}

// ---------------------------------------------------------------- dialogs

// Opens a modal dialog. `body` is a node, or a function given `close(value)` that makes one.
// `actions`: [{label, kind, value, onClick}] from left to right; an action's onClick may return
// false (or a promise of false) to keep the dialog open, or any other value to close it with
// that value. Closing by the cross, Escape or the backdrop gives null. Resolves when the
// dialog closes.
export function openDialog({ title, body, actions = [], wide = false, className = '' }) {
  return new Promise((resolve) => {
    const previousFocus = document.activeElement;
    const backdrop = h('div', { class: 'dialog-backdrop' });
    const footer = h('div', { class: 'dialog-actions' });
    const box = h('div', {
      class: 'dialog' + (wide ? ' dialog-wide' : '') + (className ? ' ' + className : ''),
      attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-label': title || '' },
    },
    h('div', { class: 'dialog-head' },
      h('h2', { text: title || '' }),
      h('button', { type: 'button', class: 'dialog-close', attrs: { 'aria-label': '关闭' }, text: '×',
        onClick: () => close(null) })),
    h('div', { class: 'dialog-body' }, typeof body === 'function' ? body((value) => close(value)) : body),
    actions.length ? footer : null);

    let closed = false;
    function close(value) {
      if (closed) return;
      closed = true;
      document.removeEventListener('keydown', onKey);
      backdrop.remove();
      if (previousFocus && previousFocus.focus) previousFocus.focus();
      resolve(value);
    }
    function onKey(event) {
      if (event.key === 'Escape') close(null);
    }
    for (const action of actions) {
      const control = button(action.label, async () => {
        if (!action.onClick) {
          close(action.value !== undefined ? action.value : null);
          return;
        }
        control.disabled = true;
        try {
          const result = await action.onClick();
          if (result !== false) close(result === undefined ? action.value : result);
        } finally {
          control.disabled = false;
        }
      }, action.kind || 'plain');
      footer.appendChild(control);
    }
    backdrop.addEventListener('mousedown', (event) => {
      if (event.target === backdrop) close(null);
    });
    document.addEventListener('keydown', onKey);
    backdrop.appendChild(box);
    document.body.appendChild(backdrop);
    const first = box.querySelector('input, select, textarea') || footer.querySelector('.btn-primary, .btn-danger');
    if (first) first.focus();
  });
}

// A list of choices as big buttons (the per-entry menus). `entries`: [{label, iconName, kind,
// work}]; the chosen entry's `work` runs after the dialog has closed.
export async function menuDialog(title, entries) {
  const chosen = await openDialog({
    title,
    body: (close) => h('ul', { class: 'menu-list' }, entries.map((entry) => h('li', null,
      button(entry.label, () => close(entry), entry.kind || 'plain', entry.iconName || ''))))
  });
  if (chosen && chosen.work) await chosen.work();
}

// Asks a yes/no question; resolves true only for the confirming button.
export async function confirmDialog(message, { title = '请确认', okLabel = '确定', danger = false } = {}) {
  const body = typeof message === 'string' ? h('p', { class: 'dialog-text', text: message }) : message;
  const answer = await openDialog({
    title,
    body,
    actions: [
      { label: '取消', value: false },
      { label: okLabel, kind: danger ? 'danger' : 'primary', value: true },
    ],
  });
  return answer === true;
}

// Shows a message with one closing button.
export function alertDialog(message, title = '提示') {
  const body = typeof message === 'string' ? h('p', { class: 'dialog-text', text: message }) : message;
  return openDialog({ title, body, actions: [{ label: '知道了', kind: 'primary', value: true }] });
}

// Builds one labelled form field. Field: {name, label, type (text, password, textarea, select,
// checkbox, number), value, options [{value, label}], placeholder, required, hint, rows}.
export function formField(field) {
  const id = 'field-' + field.name + '-' + Math.random().toString(36).slice(2, 8);
  let control;
  if (field.type === 'textarea') {
    control = h('textarea', { id, name: field.name, rows: field.rows || 4, placeholder: field.placeholder || '' });
    control.value = field.value || '';
  } else if (field.type === 'select') {
    control = h('select', { id, name: field.name },
      (field.options || []).map((option) => h('option', { value: option.value, text: option.label })));
    control.value = field.value || '';
  } else if (field.type === 'checkbox') {
    control = h('input', { id, name: field.name, type: 'checkbox', checked: !!field.value });
    return h('div', { class: 'field field-check' }, control, h('label', { attrs: { for: id }, text: field.label }),
      field.hint ? h('p', { class: 'field-hint', text: field.hint }) : null);
  } else {
    control = h('input', {
      id, name: field.name, type: field.type || 'text', placeholder: field.placeholder || '',
      autocomplete: field.autocomplete || 'off',
    });
    control.value = field.value === undefined || field.value === null ? '' : String(field.value);
  }
  if (field.required) control.required = true;
  return h('div', { class: 'field' },
    h('label', { attrs: { for: id }, text: field.label }),
    control,
    field.hint ? h('p', { class: 'field-hint', text: field.hint }) : null);
}

// Reads the values of a form built by formField: checkboxes give booleans, the rest texts.
export function formValues(form) {
  const values = {};
  for (const control of form.querySelectorAll('input, select, textarea')) {
    if (!control.name) continue;
    values[control.name] = control.type === 'checkbox' ? control.checked : control.value;
  }
  return values;
}

// A dialog holding a form. `validate(values)` may return an error text to keep it open, and
// `submit(values)` (optional, may be async) may throw to keep it open with the error shown.
// Resolves with the values (or submit's result) or null when cancelled.
export function formDialog({ title, fields, okLabel = '确定', validate, submit, intro, wide = false }) {
  const message = h('p', { class: 'form-message', attrs: { role: 'alert' } });
  const form = h('form', { class: 'dialog-form', onSubmit: (event) => event.preventDefault() },
    intro ? h('p', { class: 'dialog-text', text: intro }) : null,
    fields.map(formField), message);
  return openDialog({
    title,
    body: form,
    wide,
    actions: [
      { label: '取消', value: null },
      {
        label: okLabel,
        kind: 'primary',
        onClick: async () => {
          const values = formValues(form);
          for (const field of fields) {
            if (field.required && !String(values[field.name] || '').trim()) {
              message.textContent = '请填写' + field.label;
              return false;
            }
          }
          const problem = validate ? validate(values) : '';
          if (problem) {
            message.textContent = problem;
            return false;
          }
          if (!submit) return values;
          try {
            const result = await submit(values);
            return result === undefined ? values : result;
          } catch (error) {
            message.textContent = error && error.message ? error.message : '操作失败';
            return false;
          }
        },
      },
    ],
  });
}

// ---------------------------------------------------------------- small helpers

// Disables a button while `work` runs and shows a waiting label; gives work's result.
export async function whileBusy(control, work, busyLabel = '处理中…') {
  const label = control.querySelector('span') || control;
  const previous = label.textContent;
  control.disabled = true;
  control.classList.add('is-busy');
  label.textContent = busyLabel;
  try {
    return await work();
  } finally {
    control.disabled = false;
    control.classList.remove('is-busy');
    label.textContent = previous;
  }
}

// "1.2 MB" style sizes.
export function formatSize(bytes) {
  const value = Number(bytes) || 0;
  if (value < 1024) return value + ' B';
  if (value < 1024 * 1024) return (value / 1024).toFixed(1) + ' KB';
  if (value < 1024 * 1024 * 1024) return (value / 1024 / 1024).toFixed(1) + ' MB';
  return (value / 1024 / 1024 / 1024).toFixed(1) + ' GB';
}

function twoDigits(number) {
  return number < 10 ? '0' + number : String(number);
}

// Local "YYYY-MM-DD HH:MM" from seconds since the epoch, a Date, or an ISO text.
export function formatTime(value) {
  if (value === undefined || value === null || value === '') return '';
  const date = typeof value === 'number' ? new Date(value * 1000) : new Date(value);
  if (Number.isNaN(date.getTime())) return String(value);
  return date.getFullYear() + '-' + twoDigits(date.getMonth() + 1) + '-' + twoDigits(date.getDate()) +
    ' ' + twoDigits(date.getHours()) + ':' + twoDigits(date.getMinutes());
}

// Minutes and seconds of a waiting time, such as "2分05秒".
export function formatDuration(milliseconds) {
  const seconds = Math.floor(milliseconds / 1000);
  const minutes = Math.floor(seconds / 60);
  return minutes > 0 ? minutes + '分' + twoDigits(seconds % 60) + '秒' : seconds + '秒';
}

// Copies text to the clipboard; falls back to a selected text area where the clipboard
// interface is not offered (plain-HTTP addresses on the school network). Gives true on success.
export async function copyText(text) {
  if (navigator.clipboard && window.isSecureContext) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      // fall back below
    }
  }
  const area = h('textarea', { class: 'copy-buffer', value: text, readOnly: true });
  document.body.appendChild(area);
  area.select();
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch (error) {
    copied = false;
  }
  area.remove();
  return copied;
}

// Copies and tells the user how it went.
export async function copyWithToast(text, what = '内容') {
  if (await copyText(text)) toast('已复制' + what, 'success');
  else toast('复制失败，请手动选中后复制', 'error');
}

// Offers a Blob to the browser as a download under `fileName`.
export function downloadBlob(blob, fileName) {
  const url = URL.createObjectURL(blob);
  const link = h('a', { href: url, download: fileName || 'download' });
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A muted line for empty lists and loading states.
export function placeholder(text) {
  return h('p', { class: 'placeholder', text });
}

// The absolute address of a path on this server (for links handed to students).
export function absoluteUrl(path) {
  return window.location.origin + path;
}

// Any JSON value as display text (numbers as digits, objects as JSON, nothing as "").
export function asText(value) {
  if (value === undefined || value === null) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}
