// A session's state as the page holds it: the timetable, its cost and pins
// from the server, the exam picked and its previews, and the two timetables
// to compare with (the loaded one and the best seen).
import { compareCost } from './cost.js';

export const state = {
  id: null,
  family: null,
  layout: null,
  order: [],
  placement: new Map(),
  cost: null,
  pinned: new Map(),
  solving: false,
  selected: null,
  moves: null,
  softScale: 1,
  swapFrom: null,
  expanded: new Set(),
  analysis: { violations: [], costliest: [], flagged: new Set() },
  compareWith: null,
  loaded: null,
  best: null,
  curve: [],
  lastChange: null,
};

// Pins as the server lists them: exam numbers, [exam, room pinned] pairs or
// {exam, room} objects; the map holds whether the room is pinned too.
function readPins(pinned) {
  const pins = new Map();
  for (const item of pinned ?? []) {
    if (typeof item === 'number') pins.set(item, false);
    else if (Array.isArray(item)) pins.set(item[0], item.length > 2 ? item[2] >= 0 : Boolean(item[1]));
    else if (item && typeof item === 'object') pins.set(item.exam, Boolean(item.room));
  }
  return pins;
}

const timetable = (cost, assignment) => ({
  cost,
  placement: new Map(assignment.map(([exam, period, room]) => [exam, [period, room]])),
});

const kept = (kind, id) => 'exameval.' + kind + '.' + id;

function keep(kind, value) {
  try {
    localStorage.setItem(kept(kind, state.id), JSON.stringify({ cost: value.cost, assignment: [...value.placement].map(([e, [p, r]]) => [e, p, r]) }));
  } catch {
    // Without storage the comparison lasts as long as the tab.
  }
}

function recall(kind) {
  try {
    const value = JSON.parse(localStorage.getItem(kept(kind, state.id)) ?? 'null');
    return value ? timetable(value.cost, value.assignment) : null;
  } catch {
    return null;
  }
}

export function applySession(data) {
  state.family = data.family;
  state.order = data.assignment.map(([exam]) => exam);
  state.placement = new Map(data.assignment.map(([exam, period, room]) => [exam, [period, room]]));
  state.cost = data.cost;
  state.pinned = readPins(data.pinned);
  state.solving = Boolean(data.solving);
  // The server's own best and loaded timetables when it sends them; else the
  // first timetable this browser saw of the session, and the best it saw.
  if (data.loaded) state.loaded = timetable(data.loaded.cost, data.loaded.assignment);
  else {
    state.loaded ??= recall('loaded');
    if (!state.loaded) keep('loaded', (state.loaded = timetable(data.cost, data.assignment)));
  }
  if (data.best) state.best = timetable(data.best.cost, data.best.assignment);
  else {
    state.best ??= recall('best');
    if (!state.best || compareCost(state.family, data.cost, state.best.cost) < 0) {
      keep('best', (state.best = timetable(data.cost, data.assignment)));
    }
  }
}

export function resetSession(id) {
  Object.assign(state, {
    id, family: null, layout: null, order: [], placement: new Map(), cost: null, pinned: new Map(),
    solving: false, selected: null, moves: null, swapFrom: null, expanded: new Set(),
    analysis: { violations: [], costliest: [], flagged: new Set() }, compareWith: null,
    loaded: null, best: null, curve: [], lastChange: null,
  });
}

// The exams placed differently in `other` than now.
export function differences(other) {
  const exams = [];
  if (!other) return exams;
  for (const exam of state.order) {
    const here = state.placement.get(exam);
    const there = other.placement.get(exam);
    if (there && (here[0] !== there[0] || (state.family === 'itc' && here[1] !== there[1]))) exams.push(exam);
  }
  return exams;
}
