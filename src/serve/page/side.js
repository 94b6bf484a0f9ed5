// The side of the grid: the picked exam with its best moves and pins, the
// last change against its preview, the violations and the costliest exams,
// and the comparison with the best and the loaded timetables. Every exam
// named here is a link to its card (data-goto).
import { el, clear, append } from './dom.js';
import { costSummary, readDelta } from './cost.js';
import { periodLabel } from './layout.js';
import { slotKey } from './grid.js';
import { state, differences } from './session.js';

const bestMovesShown = 8;
const differencesShown = 40;

const examLink = (exam) => el('button', { class: 'link', type: 'button', data: { goto: String(exam) }, text: String(exam) });

function where(period, room) {
  if (period < 0) return 'unplaced';
  return periodLabel(state.layout, period) + (state.family === 'itc' ? ', room ' + room : '');
}

function bestMoves() {
  if (!state.moves) return [];
  const [period, room] = state.placement.get(state.selected);
  return [...state.moves]
    .filter(([key]) => key !== slotKey(period, state.family === 'itc' ? room : -1))
    .map(([key, delta]) => ({ key, delta, reading: readDelta(state.family, delta) }))
    .sort((a, b) => a.reading.hard - b.reading.hard || a.reading.soft - b.reading.soft)
    .slice(0, bestMovesShown);
}

function inspector() {
  const box = el('section', { id: 'inspector' }, el('h2', { text: 'Picked exam' }));
  if (state.selected === null) {
    box.append(el('p', { class: 'muted', text: 'Pick an exam (click its card, Tab and Enter, drag it, or type its number in Find) to see what every move would change.' }));
    return box;
  }
  const exam = state.selected;
  const [period, room] = state.placement.get(exam);
  const size = state.layout.sizes[exam];
  const pin = state.pinned.get(exam);
  box.append(
    el('p', { id: 'picked' }, el('b', { text: 'exam ' + exam }), size !== undefined ? `, ${size} students` : '', ', ' + where(period, room)),
    el('p', { id: 'picked-pin', text: pin === undefined ? 'not pinned' : pin ? 'pinned to its period and room' : 'pinned to its period' }),
    el('div', { class: 'buttons' },
      el('button', { type: 'button', id: 'pin-period', text: 'Pin period', title: 'p', disabled: state.solving }),
      state.family === 'itc' ? el('button', { type: 'button', id: 'pin-room', text: 'Pin period and room', title: 'r', disabled: state.solving }) : null,
      el('button', { type: 'button', id: 'unpin', text: 'Unpin', title: 'u', disabled: state.solving || pin === undefined }),
      el('button', { type: 'button', id: 'swap', text: state.swapFrom === null ? 'Swap with\u2026' : 'Pick the other exam', title: 's', disabled: state.solving })));
  if (state.solving) box.append(el('p', { class: 'muted', text: 'Previews and edits wait for the search to stop.' }));
  else if (!state.moves) box.append(el('p', { class: 'muted', text: 'computing every move\u2026' }));
  else {
    const moves = bestMoves();
    box.append(el('h3', { text: 'Best moves' }), el('ol', { id: 'best-moves' }, moves.map(({ key, reading }) => {
      const [p, r] = key.split(',').map(Number);
      return el('li', {}, el('button', {
        type: 'button', class: 'move ' + reading.kind, title: reading.title, data: { period: String(p), room: String(r) },
      }, where(p, r) + ': ', el('b', { text: reading.text })));
    })));
  }
  return box;
}

function lastChange() {
  const change = state.lastChange;
  if (!change) return null;
  return el('section', { id: 'last-change', data: { matches: String(change.matches) } },
    el('h2', { text: 'Last change' }),
    el('p', { text: change.text }),
    change.predicted ? el('p', { class: change.matches ? 'good' : 'bad', text: change.matches ? 'exactly as previewed' : 'the preview said ' + costSummary(state.family, change.predicted) }) : null);
}

function list(id, title, items, empty) {
  return el('section', { id },
    el('h2', { text: title }),
    state.solving ? el('p', { class: 'muted', text: 'as the search found the timetable; read again when it ends' }) : null,
    items.length ? null : el('p', { class: 'muted', text: empty }),
    items);
}

function violations() {
  const { violations: items, violationCount } = state.analysis;
  const shown = items.map((item) => el('li', {}, item.exams.map((exam) => [examLink(exam), ' ']), item.text));
  return list('violations', `Violations (${violationCount})`, items.length ? [
    el('ul', {}, shown),
    violationCount > items.length ? el('p', { class: 'muted', text: `and ${violationCount - items.length} more (in the report)` }) : null,
  ] : [], 'none: every hard constraint holds');
}

function costliest() {
  const items = state.analysis.costliest.map((item) => el('li', {}, item.exams.map((exam) => [examLink(exam), ' ']), item.text));
  return list('costliest', 'Costliest exams', items.length ? [el('ol', {}, items)] : [], 'nothing costs yet');
}

function costRow(name, cost, id) {
  return cost ? el('tr', {}, el('th', { text: name }), el('td', { id, text: costSummary(state.family, cost) })) : null;
}

function comparison() {
  const box = el('section', { id: 'compare' }, el('h2', { text: 'Compare' }),
    el('div', { class: 'buttons' },
      el('button', { type: 'button', data: { compare: 'best' }, class: state.compareWith === 'best' ? 'on' : '', text: 'with the best' }),
      el('button', { type: 'button', data: { compare: 'loaded' }, class: state.compareWith === 'loaded' ? 'on' : '', text: 'with the loaded' })),
    el('table', { class: 'costs' },
      costRow('now', state.cost, 'now-cost'), costRow('best', state.bestCost, 'best-cost'), costRow('loaded', state.loadedCost, 'loaded-cost')));
  if (state.compareWith && state.compared) {
    const exams = differences();
    append(box, [el('p', { id: 'differences-count', text: `${exams.length} exams placed differently from the ${state.compareWith}` }),
      el('ul', { id: 'differences' }, exams.slice(0, differencesShown).map((exam) => {
        const [p, r] = state.compared.placement.get(exam);
        const [hp, hr] = state.placement.get(exam);
        return el('li', {}, examLink(exam), ` ${where(hp, hr)} (there ${where(p, r)})`);
      })),
      exams.length > differencesShown ? el('p', { class: 'muted', text: `and ${exams.length - differencesShown} more` }) : null,
      exams.length ? el('button', { type: 'button', id: 'restore', data: { restore: state.compareWith }, disabled: state.solving, text: `Go back to the ${state.compareWith}` }) : null]);
  }
  return box;
}

function keys() {
  return el('details', { id: 'keys' }, el('summary', { text: 'Keys' }),
    el('dl', {}, [
      ['Tab, arrows', 'walk the cards, then the slots'], ['Enter', 'pick the card, or move the picked exam to the slot'],
      ['Shift+click', 'swap the picked exam with this one'], ['s', 'swap with the next exam picked'],
      ['p, r', 'pin to the period, or to the period and room'], ['u', 'unpin'],
      ['Ctrl+Z, Ctrl+Y', 'undo, redo'], ['/', 'find an exam'], ['Esc', 'drop the pick'],
    ].map(([key, what]) => [el('dt', { text: key }), el('dd', { text: what })])));
}

export function renderSide(node) {
  const open = node.querySelector('#keys')?.open;
  clear(node).append(...[inspector(), lastChange(), violations(), costliest(), comparison(), keys()].filter(Boolean));
  if (open) node.querySelector('#keys').open = true;
}

// The exams the grid marks as placed differently.
export function differingExams() {
  return new Set(state.compareWith ? differences() : []);
}
