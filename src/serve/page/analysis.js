// The violations and the costliest exams, read from the session's report page
// (the library's own --html page): its tables are parsed inert (DOMParser runs
// no script and loads nothing) and only their text is kept.

const itemsPerList = 12;

function rowsOf(table) {
  const headers = [...table.querySelectorAll('thead th')].map((th) => th.textContent.trim());
  return [...table.querySelectorAll('tbody tr')].map((tr) => {
    const cells = [...tr.querySelectorAll('td')].map((td) => td.textContent.trim());
    return { headers, cells };
  });
}

// The exam numbers a row names: its "exam" columns, or the list of an "exams"
// column up to its ellipsis.
function examsOf(row) {
  const exams = [];
  row.headers.forEach((header, i) => {
    if (header === 'exam') exams.push(Number(row.cells[i]));
    else if (header === 'exams') {
      const listed = row.cells[i].split(/\u2026|\(/)[0];
      for (const number of listed.match(/\d+/g) ?? []) exams.push(Number(number));
    }
  });
  return exams.filter((exam) => Number.isFinite(exam));
}

function describe(row, skip) {
  return row.headers
    .map((header, i) => [header, row.cells[i]])
    .filter(([header, cell]) => header && cell && !skip.includes(header))
    .map(([header, cell]) => (/^(period|room)/.test(cell) ? cell : `${header} ${cell}`))
    .join(', ');
}

function headingBefore(doc, table) {
  let heading = '';
  for (const node of doc.querySelectorAll('h3, table')) {
    if (node === table) break;
    if (node.tagName === 'H3') heading = node.textContent.trim();
  }
  return heading;
}

export function readAnalysis(family, html) {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const violations = [];
  const flagged = new Set();
  const tables = family === 'itc' ? doc.querySelectorAll('table[id^="findings-"]') : doc.querySelectorAll('table#clashes');
  for (const table of tables) {
    const rows = rowsOf(table);
    if (!rows.length) continue;
    const items = rows.map((row) => ({ exams: examsOf(row), text: describe(row, ['exam', 'exams']) }));
    for (const item of items) for (const exam of item.exams) flagged.add(exam);
    violations.push({
      title: family === 'itc' ? headingBefore(doc, table) : `Clashes: exams sharing students in one period (${rows.length})`,
      items: items.slice(0, itemsPerList),
      more: Math.max(0, items.length - itemsPerList),
    });
  }
  const costliestTable = doc.querySelector(family === 'itc' ? 'table#costliest-exams' : 'table#top-exams');
  const costliest = costliestTable
    ? rowsOf(costliestTable).slice(0, itemsPerList).map((row) => ({
      exams: examsOf(row),
      text: describe(row, ['exam', 'students', 'minutes']),
    }))
    : [];
  return { violations, costliest, flagged };
}
