// exameval-serve's page: loads an instance, shows its timetable and cost,
// follows a search live and edits by hand with the exact change of every move
// shown first. All figures come from the server.
import { api } from './api.js';
import { $, clear, throttle } from './dom.js';
import { afterDelta, compareCost, costPanel, costSummary, deltaBetween, figureNames, figures, readDelta } from './cost.js';
import { readInstance, periodLabel } from './layout.js';
import { renderGrid, paintPreviews, cardSelector, slotKey, isAggregated } from './grid.js';
import { renderChart } from './chart.js';
import { readFindings } from './analysis.js';
import { renderSide, differingExams } from './side.js';
import { state, applySession, resetSession, placementOf } from './session.js';

// The grid follows a search at this many refreshes a second at most.
const followPeriodMs = 300;
// The violations and costliest exams listed, at most.
const findingsShown = 12;
let events = null;
let movesRequest = 0;
// A card is being dragged: the grid is painted over, not drawn anew.
let dragging = false;

function say(text, bad = false) {
  const node = $('message');
  node.textContent = text;
  node.classList.toggle('bad', bad);
}

function fail(error) {
  const text = error.status === 409 ? 'A search is running: stop it to edit.' : error.message;
  say(text, true);
}

// The grid is drawn anew on each change: the card or slot that had the focus
// gets it back, so that the keys go on where they were.
function focusedInGrid() {
  const active = document.activeElement;
  if (!active || !$('grid').contains(active)) return null;
  if (active.dataset.exam !== undefined) return cardSelector(active.dataset.exam);
  if (active.classList.contains('slot')) return `.slot[data-period="${active.dataset.period}"][data-room="${active.dataset.room}"]`;
  return null;
}

// `paint`: only the pick and its previews changed, and the grid drawn can
// take them in place (not when a large grid must open the picked exam's period).
function render(paint = false) {
  clear($('cost')).append(costPanel(state.family, state.cost));
  const focused = focusedInGrid();
  const view = {
    family: state.family, layout: state.layout, order: state.order, placement: state.placement,
    pinned: state.pinned, selected: state.selected, moves: state.solving ? null : state.moves,
    softScale: state.softScale, swapFrom: state.swapFrom, expanded: state.expanded,
    flagged: state.analysis.flagged, differs: differingExams(),
  };
  if (dragging || (paint && !isAggregated(state.layout, state.order.length))) paintPreviews($('grid'), view);
  else renderGrid($('grid'), view);
  if (focused) $('grid').querySelector(focused)?.focus({ preventScroll: true });
  renderSide($('side-parts'));
  renderChart($('curve'), state.curve, figureNames(state.family));
  $('start').disabled = state.solving;
  $('stop').disabled = !state.solving;
  $('undo').disabled = state.solving || !state.undo;
  $('redo').disabled = state.solving || !state.redo;
  $('solve-status').textContent = state.solving ? 'searching\u2026' : '';
  document.body.classList.toggle('solving', state.solving);
}

async function refresh() {
  applySession(await api.session(state.id));
  if (state.compareWith && !state.solving) await refreshCompared();
  render();
}

async function refreshCompared() {
  const which = state.compareWith;
  const other = await api.timetable(state.id, which);
  if (state.compareWith === which) state.compared = { cost: other.cost, placement: placementOf(other.assignment) };
}

// A search's best timetable, as its progress events bring it; drawn at a few
// frames a second whatever the rate of the events.
let bestSoFar = null;
const followBest = throttle(() => {
  if (!bestSoFar || !state.solving) return;
  state.placement = placementOf(bestSoFar);
  bestSoFar = null;
  render();
}, followPeriodMs);

const refreshAnalysis = throttle(async () => {
  if (!state.id) return;
  try {
    state.analysis = readFindings(state.family, await api.findings(state.id, findingsShown));
    render();
  } catch {
    // The lists wait for the next change.
  }
}, 1000);

// ---- picking and previews ----

async function loadMoves(exam) {
  const request = ++movesRequest;
  const data = await api.moves(state.id, exam);
  if (request !== movesRequest || state.selected !== exam) return;
  state.moves = new Map(data.moves.map((move) => [slotKey(move.period, state.family === 'itc' ? move.room : -1), move.delta]));
  let scale = 1;
  for (const delta of state.moves.values()) {
    const reading = readDelta(state.family, delta);
    if (!reading.hard) scale = Math.max(scale, Math.abs(reading.soft));
  }
  state.softScale = scale;
  render(true);
}

function showCard(exam) {
  const card = $('grid').querySelector(cardSelector(exam));
  if (card) {
    card.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    card.focus({ preventScroll: true });
  }
}

async function pick(exam) {
  if (!state.placement.has(exam)) return say(`There is no exam ${exam}.`, true);
  state.selected = exam;
  state.moves = null;
  render(true);
  showCard(exam);
  if (!state.solving) await loadMoves(exam).catch(fail);
}

function unpick() {
  state.selected = null;
  state.moves = null;
  state.swapFrom = null;
  movesRequest++;
  render();
}

// ---- edits: each answers the cost after it; the page then reads the timetable ----

async function edit(action, describe) {
  if (state.solving) return say('A search is running: stop it to edit.', true);
  const before = state.cost;
  try {
    const reply = await action();
    await refresh();
    state.lastChange = describe(reply.cost, before);
    say(state.lastChange.text);
    if (state.selected !== null) await loadMoves(state.selected);
    render();
    refreshAnalysis();
  } catch (error) {
    fail(error);
  }
}

function commitMove(period, room) {
  const exam = state.selected;
  if (exam === null || !state.moves) return;
  const delta = state.moves.get(slotKey(period, room));
  if (!delta) return;
  const predicted = afterDelta(state.family, state.cost, delta);
  edit(() => api.move(state.id, exam, period, state.family === 'itc' ? room : -1), (after, before) => {
    const change = readDelta(state.family, deltaBetween(state.family, after, before));
    const matches = compareCost(state.family, after, predicted) === 0 && (state.family === 'itc' || after.penalty === predicted.penalty);
    return { text: `Moved exam ${exam} to ${periodLabel(state.layout, period)}${room >= 0 ? ', room ' + room : ''}: ${change.title}.`, predicted, matches };
  });
}

function changed(verb) {
  return (after, before) => ({ text: `${verb}: ${readDelta(state.family, deltaBetween(state.family, after, before)).title}; now ${costSummary(state.family, after)}.` });
}

const swap = (a, b) => {
  state.swapFrom = null;
  edit(() => api.swap(state.id, a, b), changed(`Swapped exams ${a} and ${b}`));
};
const undo = () => edit(() => api.undo(state.id), changed('Undone'));
const restore = (which) => edit(() => api.restore(state.id, which), changed(`Back to the ${which} timetable`));
const redo = () => edit(() => api.redo(state.id), changed('Redone'));
const pin = (room) => state.selected !== null &&
  edit(() => api.pin(state.id, state.selected, room), () => ({ text: `Pinned exam ${state.selected} to its period${room ? ' and room' : ''}.` }));
const unpin = () => state.selected !== null &&
  edit(() => api.unpin(state.id, state.selected), () => ({ text: `Unpinned exam ${state.selected}.` }));

// ---- the search ----

function follow() {
  if (events) return;
  events = new EventSource(api.eventsUrl(state.id));
  events.addEventListener('progress', (event) => {
    const progress = JSON.parse(event.data);
    state.curve.push({ t: progress.seconds, ...figures(state.family, progress.cost) });
    state.cost = progress.cost;
    clear($('cost')).append(costPanel(state.family, state.cost));
    renderChart($('curve'), state.curve, figureNames(state.family));
    if (progress.assignment) {
      bestSoFar = progress.assignment;
      followBest();
    }
  });
  events.addEventListener('done', () => {
    events.close();
    events = null;
    state.solving = false;
    refresh().then(() => {
      closeCurve();
      say('The search has ended: ' + costSummary(state.family, state.cost) + '.');
      if (state.selected !== null) loadMoves(state.selected).catch(fail);
      refreshAnalysis();
    }).catch(fail);
  });
}

// The search's last best reaches the page by the refresh after its end, not by
// an event: the curve ends on it, so that its label and the header agree.
function closeCurve() {
  const last = state.curve[state.curve.length - 1];
  if (!last) return;
  const now = figures(state.family, state.cost);
  if (Object.keys(now).some((name) => now[name] !== last[name])) {
    state.curve.push({ ...last, ...now });
    renderChart($('curve'), state.curve, figureNames(state.family));
  }
}

async function start() {
  const seconds = Number($('seconds').value);
  const threads = Number($('threads').value);
  const seed = Number($('seed').value);
  try {
    await api.solve(state.id, seconds, threads, seed);
    state.solving = true;
    state.curve = [{ t: 0, ...figures(state.family, state.cost) }];
    state.moves = null;
    say(`Searching for ${seconds} s on ${threads} threads\u2026`);
    render();
    follow();
  } catch (error) {
    fail(error);
  }
}

async function stop() {
  $('stop').disabled = true;
  say('Stopping\u2026');
  try {
    await api.stop(state.id);
    await refresh();
    closeCurve();
    say('Stopped: ' + costSummary(state.family, state.cost) + '.');
    if (state.selected !== null) await loadMoves(state.selected);
    refreshAnalysis();
  } catch (error) {
    fail(error);
  }
}

// ---- opening a session ----

async function openSession(id) {
  resetSession(id);
  if (events) events.close();
  events = null;
  $('load-view').hidden = true;
  $('session-view').hidden = false;
  $('tools').hidden = false;
  say('Opening the session\u2026');
  let data;
  try {
    data = await api.session(id);
  } catch (error) {
    $('session-view').hidden = true;
    $('tools').hidden = true;
    $('load-view').hidden = false;
    say(error.status === 404 ? 'This session is not on the server (it may have been restarted): load the instance again.' : error.message, true);
    return;
  }
  try {
    state.layout = readInstance(await api.instance(id));
  } catch (error) {
    return fail(error);
  }
  applySession(data);
  const links = [['download-solution', api.solutionUrl(id)], ['download-report', api.reportUrl(id)], ['open-report', api.reportUrl(id)]];
  for (const [link, url] of links) $(link).href = url;
  $('instance-name').textContent = state.layout.name;
  document.title = 'exameval \u00b7 ' + (state.layout.name || id);
  say(isAggregated(state.layout, state.order.length) ? 'A large instance: open a period to see its rooms and exams, or find an exam by its number.' : '');
  render();
  if (state.solving) follow();
  refreshAnalysis();
}

async function load(event) {
  event.preventDefault();
  const family = document.querySelector('input[name="family"]:checked').value;
  const names = family === 'itc' ? ['exam'] : ['exm', 'stu', 'res'];
  const form = new FormData();
  for (const name of [...names, 'solution']) {
    const file = $('file-' + name).files[0];
    if (file) {
      form.append(name, file, file.name);
    } else if (name !== 'solution') {
      return say(`Choose the ${name === 'exam' ? '.exam' : '.' + name} file.`, true);
    }
  }
  say('Loading\u2026');
  $('load-button').disabled = true;
  try {
    const created = await api.create(form);
    history.pushState({}, '', '/s/' + encodeURIComponent(created.id));
    await openSession(created.id);
  } catch (error) {
    fail(error);
  } finally {
    $('load-button').disabled = false;
  }
}

function route() {
  const match = /^\/s\/([^/]+)$/.exec(location.pathname);
  if (match) return openSession(decodeURIComponent(match[1]));
  resetSession(null);
  $('tools').hidden = true;
  $('session-view').hidden = true;
  $('load-view').hidden = false;
  return undefined;
}

// ---- what a person does with the mouse and the keys ----

function onGridClick(event) {
  const toggle = event.target.closest('[data-toggle]');
  if (toggle) {
    const period = Number(toggle.dataset.toggle);
    if (!state.expanded.delete(period)) state.expanded.add(period);
    return render();
  }
  const card = event.target.closest('.card');
  if (card) {
    const exam = Number(card.dataset.exam);
    if (state.selected !== null && exam !== state.selected && (state.swapFrom !== null || event.shiftKey)) return swap(state.selected, exam);
    return exam === state.selected ? unpick() : pick(exam);
  }
  const target = event.target.closest('.slot.target');
  if (target) commitMove(Number(target.dataset.period), Number(target.dataset.room));
  return undefined;
}

function onSideClick(event) {
  const link = event.target.closest('[data-goto]');
  if (link) {
    const exam = Number(link.dataset.goto);
    const period = state.placement.get(exam)?.[0];
    if (period !== undefined && period >= 0) state.expanded.add(period);
    return pick(exam);
  }
  const move = event.target.closest('button.move');
  if (move) return commitMove(Number(move.dataset.period), Number(move.dataset.room));
  const compare = event.target.closest('[data-compare]');
  if (compare) {
    state.compareWith = state.compareWith === compare.dataset.compare ? null : compare.dataset.compare;
    state.compared = null;
    if (!state.compareWith) return render();
    return refreshCompared().then(render, fail);
  }
  const back = event.target.closest('[data-restore]');
  if (back) return restore(back.dataset.restore);
  const actions = { 'pin-period': () => pin(false), 'pin-room': () => pin(true), unpin, swap: () => {
    state.swapFrom = state.swapFrom === null ? state.selected : null;
    render();
  } };
  const button = event.target.closest('button[id]');
  if (button && actions[button.id]) actions[button.id]();
  return undefined;
}

function onKey(event) {
  const typing = event.target.closest('input, select, textarea');
  const key = event.key;
  const command = event.ctrlKey || event.metaKey;
  if (!state.id) return;
  if (command && key.toLowerCase() === 'z' && !typing) {
    event.preventDefault();
    return event.shiftKey ? redo() : undo();
  }
  if (command && key.toLowerCase() === 'y' && !typing) {
    event.preventDefault();
    return redo();
  }
  if (key === 'Escape') return unpick();
  if (typing || command || event.altKey) return undefined;
  const slot = event.target.closest('.slot.target');
  if (key.startsWith('Arrow') && stepFocus(event.target, key === 'ArrowRight' || key === 'ArrowDown' ? 1 : -1)) {
    event.preventDefault();
    return undefined;
  }
  if (slot && event.target === slot && (key === 'Enter' || key === ' ')) {
    event.preventDefault();
    return commitMove(Number(slot.dataset.period), Number(slot.dataset.room));
  }
  const keys = { p: () => pin(false), r: () => pin(true), u: unpin, s: () => $('side').querySelector('#swap')?.click(), '/': () => $('find').focus() };
  if (keys[key]) {
    event.preventDefault();
    keys[key]();
  }
  return undefined;
}

// Arrow keys walk the cards, or the target slots, in the order of the page.
function stepFocus(from, step) {
  const kind = from.closest('.card') ? '.card' : from.closest('.slot.target') ? '.slot.target' : null;
  if (!kind) return false;
  const items = [...$('grid').querySelectorAll(kind)];
  const next = items[items.indexOf(from.closest(kind)) + step];
  if (next) next.focus();
  return true;
}

function onDrag(event) {
  const card = event.target.closest('.card');
  if (!card || state.solving) return;
  event.dataTransfer.setData('text/plain', card.dataset.exam);
  event.dataTransfer.effectAllowed = 'move';
  dragging = true;
  const exam = Number(card.dataset.exam);
  if (exam !== state.selected) pick(exam);
}

function dropTarget(event) {
  return state.moves ? event.target.closest('.slot.target') : null;
}

function setUp() {
  $('load-form').addEventListener('submit', load);
  for (const radio of document.querySelectorAll('input[name="family"]')) {
    radio.addEventListener('change', () => {
      const itc = document.querySelector('input[name="family"]:checked').value === 'itc';
      $('files-itc').hidden = !itc;
      $('files-proximity').hidden = itc;
    });
  }
  $('threads').value = String(navigator.hardwareConcurrency || 1);
  $('start').addEventListener('click', start);
  $('stop').addEventListener('click', stop);
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('find-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const exam = Number($('find').value);
    const period = state.placement.get(exam)?.[0];
    if (period !== undefined && period >= 0) state.expanded.add(period);
    pick(exam);
  });
  const grid = $('grid');
  grid.addEventListener('click', onGridClick);
  grid.addEventListener('dragstart', onDrag);
  grid.addEventListener('dragover', (event) => {
    const target = dropTarget(event);
    if (target) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
    }
  });
  grid.addEventListener('drop', (event) => {
    const target = dropTarget(event);
    dragging = false;
    if (!target) return render();
    event.preventDefault();
    return commitMove(Number(target.dataset.period), Number(target.dataset.room));
  });
  document.addEventListener('dragend', () => {
    if (!dragging) return;
    dragging = false;
    render();
  });
  $('side').addEventListener('click', onSideClick);
  document.addEventListener('keydown', onKey);
  window.addEventListener('popstate', route);
  route();
}

setUp();
