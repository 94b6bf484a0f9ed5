// The cost of a timetable as the server sends it, for both families: the
// panel that is always in sight, the order of two costs and the reading of a
// move's delta.
import { el, signed } from './dom.js';

const words = (name) => name.replaceAll('_', ' ');

// Negative when a is better than b: the hard figure first, then the soft one.
export function compareCost(family, a, b) {
  if (family === 'itc') return a.distance - b.distance || a.soft - b.soft;
  return a.clashes - b.clashes || a.weighted_sum - b.weighted_sum;
}

// The two figures a curve or a colour follows: hard (distance, clashes) and soft.
export function figures(family, cost) {
  if (family === 'itc') return { hard: cost.distance, soft: cost.soft };
  return { hard: cost.clashes, soft: cost.weighted_sum };
}

export const figureNames = (family) =>
  family === 'itc' ? { hard: 'distance', soft: 'soft' } : { hard: 'clashes', soft: 'weighted sum' };

export function costSummary(family, cost) {
  if (family === 'itc') return `distance ${cost.distance}, soft ${cost.soft}`;
  return `penalty ${cost.penalty}, clashes ${cost.clashes}, weighted sum ${cost.weighted_sum}`;
}

function figure(id, label, value, extra) {
  return el('div', { class: 'figure' + (extra ? ' ' + extra : '') },
    el('span', { class: 'label', text: label }),
    el('b', { id, text: String(value) }));
}

function terms(id, title, object) {
  return el('div', { class: 'terms', id },
    el('span', { class: 'label', text: title }),
    Object.entries(object).map(([name, value]) =>
      el('span', { class: 'term' + (value ? ' nonzero' : ''), data: { term: name } },
        words(name) + ' ', el('b', { text: String(value) }))));
}

// The breakdown: every hard count and soft term (exam track), or the penalty
// with its clashes and weighted sum (first family).
export function costPanel(family, cost) {
  if (!cost) return el('div', { class: 'muted', text: 'no cost yet' });
  if (family === 'itc') {
    return el('div', { class: 'cost-panel' },
      figure('cost-distance', 'distance', cost.distance, cost.distance ? 'bad' : 'good'),
      figure('cost-soft', 'soft', cost.soft),
      terms('cost-hard', 'hard', cost.hard || {}),
      terms('cost-terms', 'soft terms', cost.soft_terms || {}));
  }
  return el('div', { class: 'cost-panel' },
    figure('cost-penalty', 'penalty', cost.penalty),
    figure('cost-clashes', 'clashes', cost.clashes, cost.clashes ? 'bad' : 'good'),
    figure('cost-weighted', 'weighted sum', cost.weighted_sum));
}

// What a move's delta means: its kind (for the colour) and its short text.
export function readDelta(family, delta) {
  const hard = family === 'itc' ? delta.distance : delta.clashes;
  const soft = family === 'itc' ? delta.soft : delta.weighted_sum;
  let kind = 'same';
  if (hard > 0) kind = 'infeasible';
  else if (hard < 0 || soft < 0) kind = 'better';
  else if (soft > 0) kind = 'worse';
  const hardName = family === 'itc' ? 'distance' : 'clashes';
  const softName = family === 'itc' ? 'soft' : 'weighted sum';
  let text = signed(soft);
  if (hard) text = (hard > 0 ? '\u2715' : '') + (family === 'itc' ? 'd' : 'c') + signed(hard) + ' ' + text;
  let title = `${hardName} ${signed(hard)}, ${softName} ${signed(soft)}`;
  if (family !== 'itc') {
    text += ' \u2192 ' + delta.penalty;
    title += `, penalty after ${delta.penalty}`;
  }
  return { kind, hard, soft, text, title };
}

// The cost a delta leads to from `cost`, as the page predicts it before a commit.
export function afterDelta(family, cost, delta) {
  if (family === 'itc') return { distance: cost.distance + delta.distance, soft: cost.soft + delta.soft };
  return {
    clashes: cost.clashes + delta.clashes,
    weighted_sum: cost.weighted_sum + delta.weighted_sum,
    penalty: delta.penalty,
  };
}

export function deltaBetween(family, after, before) {
  if (family === 'itc') return { distance: after.distance - before.distance, soft: after.soft - before.soft };
  return {
    clashes: after.clashes - before.clashes,
    weighted_sum: after.weighted_sum - before.weighted_sum,
    penalty: after.penalty,
  };
}
