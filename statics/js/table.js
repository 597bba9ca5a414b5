// A plain data table for the administration and assignment views: columns described once,
// rows built from records, an optional tick box per row for batch actions.

import { h } from './ui.js';

// Builds a table. `columns`: [{label, cell(record) → node or text, className}]; `records`: the
// rows; `rowKey(record)` gives the row's `data-id`; `selection` (a Set of keys, optional) adds
// a tick-box column whose changes call `onSelect()`.
export function dataTable({ columns, records, rowKey, selection, onSelect }) {
  const head = columns.map((column) => h('th', { text: column.label }));
  let allBox = null;
  if (selection) {
    allBox = h('input', {
      type: 'checkbox', attrs: { 'aria-label': '全选' },
      checked: records.length > 0 && records.every((record) => selection.has(rowKey(record))),
      onChange: () => {
        for (const record of records) {
          if (allBox.checked) selection.add(rowKey(record));
          else selection.delete(rowKey(record));
        }
        for (const box of body.querySelectorAll('input[data-row]')) box.checked = allBox.checked;
        if (onSelect) onSelect();
      },
    });
    head.unshift(h('th', null, allBox));
  }
  const body = h('tbody', null, records.map((record) => {
    const key = rowKey(record);
    const cells = columns.map((column) => {
      const value = column.cell(record);
      return h('td', { class: column.className || '' }, value instanceof Node || Array.isArray(value) ? value : String(value ?? ''));
    });
    if (selection) {
      const box = h('input', {
        type: 'checkbox', checked: selection.has(key), dataset: { row: key }, attrs: { 'aria-label': '选择 ' + key },
        onChange: () => {
          if (box.checked) selection.add(key);
          else selection.delete(key);
          if (onSelect) onSelect();
        },
      });
      cells.unshift(h('td', null, box));
    }
    return h('tr', { dataset: { id: key } }, cells);
  }));
  return h('div', { class: 'table-wrap' }, h('table', { class: 'data-table' }, h('thead', null, h('tr', null, head)), body));
}
