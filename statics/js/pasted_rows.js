// Rows copied from a spreadsheet (Excel, WPS) and pasted into a text area, read as student
// entries. Used by the teacher's private students and by the school roster.

// Splits pasted rows (tab, comma or run of spaces between cells) into student items with the
// columns 学号, 姓名, 班级, 密码; empty cells are left out. A heading row whose first cell is
// 学号 (or id, 编号) is skipped.
export function parseRows(text) {
  const items = [];
  for (const line of text.split(/\r?\n/)) {
    if (!line.trim()) continue;
    const cells = (line.includes('\t') ? line.split('\t') : line.includes(',') ? line.split(',') : line.trim().split(/\s+/))
      .map((cell) => cell.trim());
    if (/^(学号|id|编号)$/i.test(cells[0])) continue;
    const item = { id: cells[0], name: cells[1] || '' };
    if (cells[2]) item.class = cells[2];
    if (cells[3]) item.password = cells[3];
    items.push(item);
  }
  return items;
}
