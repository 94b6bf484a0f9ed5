// The period grid: a row a day (exam track) or one wrapping row (first
// family), a cell a period, inside it a row a room, inside that the exams as
// cards. Large instances are drawn aggregated: a period shows its counts and
// only the periods opened (and the picked exam's) show their rooms and cards,
// so the page never holds thousands of cards at once.
import { el, clear } from './dom.js';
import { gridRows, periodLabel, roomLabel } from './layout.js';
import { readDelta } from './cost.js';

// Past these sizes periods are drawn by their counts until opened.
const aggregateExams = 2000;
const aggregateSlots = 2500;
// In an aggregated grid an opened room shows its largest exams first, this many.
const cardsPerSlot = 40;

export function isAggregated(layout, examCount) {
  const slots = layout.periods.length * Math.max(1, layout.rooms.length);
  return examCount > aggregateExams || slots > aggregateSlots;
}

export const slotKey = (period, room) => period + ',' + room;

export function cardSelector(exam) {
  return '.card[data-exam="' + CSS.escape(String(exam)) + '"]';
}

function examTitle(view, exam, period, room) {
  const size = view.layout.sizes[exam];
  const parts = ['exam ' + exam];
  if (size !== undefined) parts.push(size + ' students');
  parts.push(period < 0 ? 'unplaced' : periodLabel(view.layout, period));
  if (room >= 0) parts.push('room ' + room);
  const pin = view.pinned.get(exam);
  if (pin !== undefined) parts.push(pin ? 'pinned to its period and room' : 'pinned to its period');
  return parts.join(', ');
}

function card(view, exam) {
  const [period, room] = view.placement.get(exam);
  const size = view.layout.sizes[exam];
  const pin = view.pinned.get(exam);
  const classes = ['card'];
  if (exam === view.selected) classes.push('selected');
  if (exam === view.swapFrom) classes.push('swap-from');
  if (pin !== undefined) classes.push(pin ? 'pinned pinned-room' : 'pinned');
  if (view.flagged.has(exam)) classes.push('flagged');
  if (view.differs.has(exam)) classes.push('differs');
  return el('button', {
    class: classes.join(' '),
    type: 'button',
    draggable: 'true',
    title: examTitle(view, exam, period, room),
    data: { exam: String(exam) },
  },
  el('span', { class: 'name', text: String(exam) }),
  size !== undefined ? el('span', { class: 'size', text: String(size) }) : null,
  pin !== undefined ? el('span', { class: 'pin', text: pin ? '\u25c6' : '\u25c7', 'aria-label': 'pinned' }) : null);
}

// The chip of a target slot: its label and, while an exam is picked, the
// exact change that moving it there makes.
function chip(view, label, period, room) {
  const node = el('span', { class: 'chip' }, el('span', { class: 'where', text: label }));
  const delta = view.moves && view.moves.get(slotKey(period, room));
  const [selPeriod, selRoom] = view.selected !== null ? view.placement.get(view.selected) ?? [-1, -1] : [-1, -1];
  if (view.moves && selPeriod === period && selRoom === room) {
    node.classList.add('here');
    node.append(el('span', { class: 'delta', text: 'here' }));
  } else if (delta) {
    const reading = readDelta(view.family, delta);
    node.classList.add(reading.kind);
    node.style.setProperty('--strength', strength(view, reading));
    node.title = reading.title;
    node.dataset.hard = String(reading.hard);
    node.dataset.soft = String(reading.soft);
    node.append(el('span', { class: 'delta', text: reading.text }));
  }
  return node;
}

function strength(view, reading) {
  if (reading.kind === 'infeasible' || reading.hard) return '1';
  const scale = view.softScale || 1;
  return (0.4 + 0.6 * Math.min(1, Math.abs(reading.soft) / scale)).toFixed(2);
}

function slot(view, exams, period, room, capped) {
  const sorted = [...exams].sort((a, b) => (view.layout.sizes[b] ?? 0) - (view.layout.sizes[a] ?? 0));
  let shown = sorted;
  if (capped && sorted.length > cardsPerSlot) {
    shown = sorted.slice(0, cardsPerSlot);
    if (view.selected !== null && sorted.includes(view.selected) && !shown.includes(view.selected)) shown.push(view.selected);
  }
  const label = room < 0 ? '' : roomLabel(view.layout, room);
  const target = view.moves ? 'target' : '';
  return el('div', {
    class: 'slot ' + target,
    tabindex: view.moves ? '0' : null,
    role: view.moves ? 'button' : null,
    'aria-label': view.moves ? `move to ${periodLabel(view.layout, period)}${room >= 0 ? ', room ' + room : ''}` : null,
    data: { period: String(period), room: String(room) },
  },
  room >= 0 || view.moves ? chip(view, label, period, room) : null,
  el('div', { class: 'cards' },
    shown.map((exam) => card(view, exam)),
    shown.length < sorted.length ? el('span', { class: 'more', text: `+${sorted.length - shown.length} smaller` }) : null));
}

// The best delta over the rooms of a period, for an aggregated period's header.
function periodBest(view, period) {
  let best = null;
  for (let room = 0; room < Math.max(1, view.layout.rooms.length); ++room) {
    const delta = view.moves.get(slotKey(period, view.family === 'itc' ? room : -1));
    if (!delta) continue;
    const reading = readDelta(view.family, delta);
    if (!best || reading.hard < best.hard || (reading.hard === best.hard && reading.soft < best.soft)) best = reading;
  }
  return best;
}

function periodCell(view, period, bySlot, aggregated) {
  const rooms = view.family === 'itc' ? view.layout.rooms.map((_, room) => room) : [-1];
  const exams = rooms.flatMap((room) => bySlot.get(slotKey(period, room)) ?? []);
  const students = exams.reduce((sum, exam) => sum + (view.layout.sizes[exam] ?? 0), 0);
  const selectedHere = view.selected !== null && view.placement.get(view.selected)?.[0] === period;
  const open = !aggregated || view.expanded.has(period) || selectedHere;
  const header = el('div', { class: 'period-head' },
    el('span', { class: 'period-name', text: periodLabel(view.layout, period) }),
    el('span', { class: 'count', text: `${exams.length} exams${students ? ', ' + students + ' students' : ''}` }));
  if (aggregated) {
    header.append(el('button', {
      class: 'toggle', type: 'button', data: { toggle: String(period) },
      text: open ? 'close' : 'open', 'aria-expanded': String(open),
    }));
    if (view.moves && !open) {
      const best = periodBest(view, period);
      if (best) {
        const badge = el('span', { class: 'chip ' + best.kind, title: 'best room: ' + best.title },
          el('span', { class: 'delta', text: best.text }));
        badge.style.setProperty('--strength', strength(view, best));
        header.append(badge);
      }
    }
  }
  const cell = el('div', { class: 'period' + (open ? '' : ' closed'), data: { periodCell: String(period) } }, header);
  if (open) {
    for (const room of rooms) cell.append(slot(view, bySlot.get(slotKey(period, room)) ?? [], period, room, aggregated));
  }
  return cell;
}

// The pick and its previews painted into the grid already drawn: what a
// drag needs (its card must stay) and much less work than drawing anew.
export function paintPreviews(container, view) {
  for (const node of container.querySelectorAll('.card.selected')) node.classList.remove('selected');
  for (const node of container.querySelectorAll('.slot')) {
    const period = Number(node.dataset.period);
    const room = Number(node.dataset.room);
    const fresh = chip(view, room < 0 ? '' : roomLabel(view.layout, room), period, room);
    const old = node.querySelector(':scope > .chip');
    if (old) old.replaceWith(fresh);
    else node.prepend(fresh);
    node.classList.toggle('target', Boolean(view.moves));
    node.tabIndex = view.moves ? 0 : -1;
  }
  if (view.selected !== null) container.querySelector(cardSelector(view.selected))?.classList.add('selected');
}

export function renderGrid(container, view) {
  const bySlot = new Map();
  const unplaced = [];
  for (const exam of view.order) {
    const [period, room] = view.placement.get(exam);
    if (period < 0) {
      unplaced.push(exam);
      continue;
    }
    const key = slotKey(period, view.family === 'itc' ? room : -1);
    if (!bySlot.has(key)) bySlot.set(key, []);
    bySlot.get(key).push(exam);
  }
  const aggregated = isAggregated(view.layout, view.order.length);
  const rows = gridRows(view.layout);
  const columns = String(Math.max(1, ...rows.map((row) => row.periods.length)));
  const parts = [];
  if (unplaced.length) {
    parts.push(el('div', { class: 'unplaced' }, el('span', { class: 'label', text: `unplaced (${unplaced.length})` }),
      unplaced.slice(0, cardsPerSlot).map((exam) => card(view, exam))));
  }
  for (const row of rows) {
    const periods = el('div', { class: 'periods' }, row.periods.map((period) => periodCell(view, period, bySlot, aggregated)));
    periods.style.setProperty('--columns', columns);
    parts.push(el('div', { class: 'day' + (row.day ? '' : ' wrap') },
      row.day ? el('div', { class: 'day-name', text: row.day }) : null, periods));
  }
  clear(container).append(...parts);
  container.classList.toggle('aggregated', aggregated);
}
