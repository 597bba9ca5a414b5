// Choosing teachers for a class. Classes store teachers by display name (the teacher's name, or
// the user name when there is none), while the class routes take user names: these helpers
// convert between the two using the teacher list.

import { h } from '../../ui.js';

// The display name the server stores for a teacher.
export function displayName(teacher) {
  return teacher.name || teacher.username;
}

// The user name of the teacher shown as `name` in a class, or `name` itself when no teacher
// matches (a class may name a teacher who no longer has an account).
export function userNameOf(name, teachers) {
  const found = teachers.find((teacher) => displayName(teacher) === name) ||
    teachers.find((teacher) => teacher.username === name);
  return found ? found.username : name;
}

function label(teacher) {
  return displayName(teacher) === teacher.username ? teacher.username : displayName(teacher) + '（' + teacher.username + '）';
}

// A select of the teachers, with "未设置" first; `chosen` is a user name.
export function teacherSelect(teachers, chosen, attributes = {}) {
  const select = h('select', attributes,
    h('option', { value: '', text: '未设置' }),
    teachers.map((teacher) => h('option', { value: teacher.username, text: label(teacher) })));
  if (chosen && !teachers.some((teacher) => teacher.username === chosen)) {
    select.appendChild(h('option', { value: chosen, text: chosen }));
  }
  select.value = chosen || '';
  return select;
}

// A grid of tick boxes, one per teacher; `chosen` is a list of user names. The element's
// `chosenNames()` gives the ticked user names in list order.
export function teacherTicks(teachers, chosen) {
  const known = new Set(teachers.map((teacher) => teacher.username));
  const extra = chosen.filter((name) => !known.has(name)).map((name) => ({ username: name, name }));
  const everyone = [...teachers, ...extra];
  const boxes = everyone.map((teacher) => {
    const box = h('input', { type: 'checkbox', value: teacher.username, checked: chosen.includes(teacher.username) });
    return h('label', { class: 'check-item' }, box, h('span', { text: label(teacher) }));
  });
  const grid = h('div', { class: 'check-grid', attrs: { role: 'group' } }, boxes);
  grid.chosenNames = () => Array.from(grid.querySelectorAll('input:checked'), (box) => box.value);
  return grid;
}
