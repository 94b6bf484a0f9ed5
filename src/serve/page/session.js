// A session's state as the page holds it: the timetable, its cost, pins and
// history from the server, the exam picked and its previews, and the
// timetable compared with (the loaded one or the best).

const initial = () => ({
  family: null,
  layout: null,
  order: [],
  placement: new Map(),
  cost: null,
  pinned: new Map(),
  solving: false,
  undo: 0,
  redo: 0,
  loadedCost: null,
  bestCost: null,
  selected: null,
  moves: null,
  softScale: 1,
  swapFrom: null,
  expanded: new Set(),
  analysis: { violations: [], violationCount: 0, costliest: [], flagged: new Set() },
  compareWith: null,
  compared: null,
  curve: [],
  lastChange: null,
});

export const state = { id: null, ...initial() };

export const placementOf = (assignment) => new Map(assignment.map(([exam, period, room]) => [exam, [period, room]]));

export function applySession(data) {
  state.family = data.family;
  state.order = data.assignment.map(([exam]) => exam);
  state.placement = placementOf(data.assignment);
  state.cost = data.cost;
  // Pins as {exam, room}: room says whether the room is pinned with the period.
  state.pinned = new Map((data.pinned ?? []).map((pin) => [pin.exam, Boolean(pin.room)]));
  state.solving = Boolean(data.solving);
  state.undo = data.undo ?? 0;
  state.redo = data.redo ?? 0;
  state.loadedCost = data.loaded_cost ?? null;
  state.bestCost = data.best_cost ?? null;
}

export function resetSession(id) {
  Object.assign(state, { id, ...initial() });
}

// The exams placed differently in the compared timetable than now.
export function differences() {
  const exams = [];
  if (!state.compared) return exams;
  for (const exam of state.order) {
    const here = state.placement.get(exam);
    const there = state.compared.placement.get(exam);
    if (there && (here[0] !== there[0] || (state.family === 'itc' && here[1] !== there[1]))) exams.push(exam);
  }
  return exams;
}
