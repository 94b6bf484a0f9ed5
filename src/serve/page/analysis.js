// The violations and the costliest exams as the server finds them, turned
// into the side's lists: each item the exams it names and a line of text.
import { signed } from './dom.js';

const words = (name) => name.replaceAll('_', ' ');

function violationText(finding) {
  const parts = [words(finding.term)];
  if (finding.period >= 0) parts.push('period ' + finding.period + (finding.room >= 0 ? ', room ' + finding.room : ''));
  if (finding.other_period !== undefined) parts.push('and period ' + finding.other_period);
  if (finding.amount !== undefined) parts.push('amount ' + finding.amount);
  if (finding.students) parts.push(finding.students + (finding.term === 'clashes' ? ' shared records' : ' students'));
  if (finding.constraint) parts.push(`line ${finding.line}: ${finding.constraint}`);
  return parts.join(', ');
}

function costText(family, exam) {
  if (family !== 'itc') return 'weighted sum ' + exam.weighted_sum;
  return (exam.distance ? `distance ${signed(exam.distance)}, ` : '') + 'soft ' + exam.soft;
}

export function readFindings(family, findings) {
  const flagged = new Set();
  const items = (findings.violations ?? []).map((finding) => {
    for (const exam of finding.exams) flagged.add(exam);
    return { exams: finding.exams, text: violationText(finding) };
  });
  return {
    violations: items,
    violationCount: findings.violation_count ?? items.length,
    costliest: (findings.costliest ?? []).map((exam) => ({ exams: [exam.exam], text: costText(family, exam) })),
    flagged,
  };
}
