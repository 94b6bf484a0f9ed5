// What the grid needs to know about an instance beyond the session's figures:
// the days and times of the periods, the rooms and their seats, each exam's
// size. Read in the browser from the files being uploaded (the server does
// the costing), and kept per session so that a reload or a second tab finds it.

const storageKey = (id) => 'exameval.layout.' + id;

function itcLayout(text) {
  const periods = [];
  const rooms = [];
  const sizes = {};
  let section = null;
  let exam = 0;
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line) continue;
    if (line.startsWith('[')) {
      section = /^\[(Exams|Periods|Rooms)\b/i.exec(line)?.[1].toLowerCase() ?? 'other';
      continue;
    }
    const fields = line.split(',').map((field) => field.trim());
    if (section === 'exams') {
      sizes[exam++] = fields.slice(1).filter((field) => field !== '').length;
    } else if (section === 'periods') {
      const [date = '', time = '', minutes = ''] = fields;
      periods.push({ day: date, time: time.slice(0, 5), minutes: Number(minutes) });
    } else if (section === 'rooms') {
      rooms.push({ capacity: Number(fields[0]) });
    }
  }
  return { family: 'itc', periods, rooms, sizes };
}

function proximityLayout(exm, res) {
  const sizes = {};
  const tokens = exm.split(/\s+/).filter(Boolean);
  for (let i = 0; i + 1 < tokens.length; i += 2) {
    const name = parseInt(tokens[i], 10);
    if (!Number.isNaN(name)) sizes[name] = parseInt(tokens[i + 1], 10);
  }
  const count = Math.max(0, parseInt(res.trim().split(/\s+/)[0], 10) || 0);
  return { family: 'proximity', periods: Array.from({ length: count }, () => ({})), rooms: [], sizes };
}

// The layout of the files about to be uploaded (File objects), or null.
export async function layoutFromFiles(family, files) {
  try {
    if (family === 'itc') return itcLayout(await files.exam.text());
    return proximityLayout(await files.exm.text(), await files.res.text());
  } catch {
    return null;
  }
}

// Without the files (another browser): the periods and rooms that the moves
// of one exam span, no days, no sizes.
export function layoutFromMoves(family, moves) {
  let periods = 0;
  let rooms = 0;
  for (const move of moves) {
    periods = Math.max(periods, move.period + 1);
    rooms = Math.max(rooms, move.room + 1);
  }
  return {
    family,
    periods: Array.from({ length: periods }, () => ({})),
    rooms: Array.from({ length: rooms }, () => ({})),
    sizes: {},
  };
}

export function storeLayout(id, layout) {
  try {
    localStorage.setItem(storageKey(id), JSON.stringify(layout));
  } catch {
    // A full or disabled storage only costs the reload its days and sizes.
  }
}

export function storedLayout(id) {
  try {
    const text = localStorage.getItem(storageKey(id));
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

// Rows of the grid: the exam track's days (periods sharing a date), or for
// the first family (and periods without dates) one row that wraps.
export function gridRows(layout) {
  const all = layout.periods.map((_, index) => index);
  if (layout.periods.every((period) => !period.day)) return [{ day: '', periods: all }];
  const rows = [];
  for (const index of all) {
    const day = layout.periods[index].day ?? '';
    if (!rows.length || rows[rows.length - 1].day !== day) rows.push({ day, periods: [] });
    rows[rows.length - 1].periods.push(index);
  }
  return rows;
}

export function periodLabel(layout, period) {
  const info = layout.periods[period];
  if (!info || !info.day) return 'period ' + period;
  return `period ${period} \u00b7 ${info.time}`;
}

export function roomLabel(layout, room) {
  const info = layout.rooms[room];
  return info && info.capacity ? `room ${room} (${info.capacity})` : 'room ' + room;
}
