// The best cost over the seconds of a search, as an SVG step line: the soft
// figure in the page's ink, the hard one (distance, clashes) in red while it
// is above zero, each on its own scale.
import { svg, clear } from './dom.js';

const width = 360;
const height = 110;
const pad = { left: 8, right: 8, top: 14, bottom: 16 };

function line(points, pick, maxTime, cls) {
  const values = points.map(pick);
  const low = Math.min(...values);
  const high = Math.max(...values);
  const span = high - low || 1;
  const x = (t) => pad.left + (width - pad.left - pad.right) * (maxTime ? t / maxTime : 0);
  const y = (v) => pad.top + (height - pad.top - pad.bottom) * (1 - (v - low) / span);
  const coords = [];
  points.forEach((point, i) => {
    if (i) coords.push(`${x(point.t).toFixed(1)},${y(values[i - 1]).toFixed(1)}`);
    coords.push(`${x(point.t).toFixed(1)},${y(values[i]).toFixed(1)}`);
  });
  return { node: svg('polyline', { points: coords.join(' '), class: cls, fill: 'none' }), low, high };
}

export function renderChart(node, points, names) {
  clear(node);
  node.setAttribute('viewBox', `0 0 ${width} ${height}`);
  node.setAttribute('role', 'img');
  if (!points.length) {
    node.append(svg('text', { x: width / 2, y: height / 2, 'text-anchor': 'middle', class: 'axis' },
      'the best cost of a search is drawn here'));
    node.setAttribute('aria-label', 'no search yet');
    return;
  }
  const maxTime = points[points.length - 1].t;
  const soft = line(points, (p) => p.soft, maxTime, 'soft-line');
  node.append(soft.node);
  const last = points[points.length - 1];
  if (points.some((p) => p.hard > 0)) {
    const hard = line(points, (p) => p.hard, maxTime, 'hard-line');
    node.append(hard.node, svg('text', { x: width - pad.right, y: 11, 'text-anchor': 'end', class: 'axis hard' },
      `${names.hard} ${hard.high} \u2192 ${last.hard}`));
  }
  node.append(
    svg('text', { x: pad.left, y: 11, class: 'axis' }, `${names.soft} ${soft.high} \u2192 ${last.soft}`),
    svg('text', { x: width - pad.right, y: height - 3, 'text-anchor': 'end', class: 'axis' }, `${maxTime.toFixed(1)} s`),
    svg('text', { x: pad.left, y: height - 3, class: 'axis' }, '0 s'));
  node.setAttribute('aria-label', `best ${names.soft} from ${soft.high} to ${last.soft} in ${maxTime.toFixed(1)} seconds`);
}
