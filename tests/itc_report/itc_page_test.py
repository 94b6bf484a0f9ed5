"""exameval-itc --html in headless Chromium: the page loads without a console
error or a request beyond its own file, shows the figures of the JSON output
for the same files, draws its chart and its grid of periods by rooms, keeps a
wide grid inside its box, and shows hostile file names as text."""

import json
import os
import subprocess

import pytest

import browser

ITC = os.environ["EXAMEVAL_ITC_BINARY"]
DATA = os.environ.get("EXAMEVAL_ITC_DATA", "")

COLLECT = """(() => {
  const text = id => { const e = document.getElementById(id); return e && e.textContent; };
  const rows = id => {
    const t = document.getElementById(id);
    return t ? [...t.tBodies[0].rows].map(r => [...r.cells].map(c => c.textContent)) : [];
  };
  const charts = [...document.querySelectorAll('svg')].map(svg => {
    const [title, desc] = svg.getAttribute('aria-labelledby').split(' ')
      .map(id => document.getElementById(id));
    return {id: svg.id, ok: !!(title && desc && svg.contains(title) && svg.contains(desc) &&
                               title.textContent && desc.textContent)};
  });
  const counts = {};
  for (const b of document.querySelectorAll('b[id^="count-"]')) counts[b.id.slice(6)] = b.textContent;
  const findings = {};
  for (const t of document.querySelectorAll('table[id^="findings-"]'))
    findings[t.id.slice(9)] = {rows: t.tBodies[0].rows.length,
                               heading: t.closest('div').previousElementSibling.textContent};
  const grid = document.getElementById('grid');
  const wrap = grid && grid.closest('.grid-wrap');
  const count = selector => document.querySelectorAll(selector).length;
  return {
    title: document.title, instanceFile: text('instance-file'), solutionFile: text('solution-file'),
    feasible: document.getElementById('feasibility').dataset.feasible,
    distance: text('distance'), soft: text('soft-cost'), counts, findings,
    conflictStudents: text('conflict-students'), excessSeats: text('excess-seats'),
    softTerms: rows('soft-terms'), charts,
    gridRows: grid ? grid.tBodies[0].rows.length : 0,
    gridRooms: grid ? grid.tHead.rows[0].cells.length - 1 : 0,
    gridExams: count('#grid .ex'), over: count('#grid td.over'), excl: count('#grid td.excl'),
    mixed: count('#grid td.mixed'), hardExams: count('#grid .ex.hard'),
    softBars: count('#soft-chart rect.costbar'),
    // A wide grid scrolls in its box; the page itself stays as wide as the window.
    wrapScrolls: !!wrap && wrap.scrollWidth > wrap.clientWidth,
    pageWidth: document.documentElement.scrollWidth, window: window.innerWidth,
    injected: count('script, img, i, iframe, object, embed, link, [onerror], [onload]'),
  };
})()"""

# Five exams, three periods (the last on a second day), two rooms; the
# solution breaks every hard rule once and mixes durations in two rooms.
INSTANCE = """[Exams:5]
120, 1, 2, 3
60, 3, 4
120, 5, 6
90, 1, 7
60, 8
[Periods:3]
15:04:2005, 09:30:00, 120, 0
15:04:2005, 14:00:00, 120, 5
16:04:2005, 09:30:00, 60, 0
[Rooms:2]
3, 0
2, 7
[PeriodHardConstraints]
0, AFTER, 2
[RoomHardConstraints]
4, ROOM_EXCLUSIVE
[InstitutionalWeightings]
TWOINAROW, 7
TWOINADAY, 5
PERIODSPREAD, 2
NONMIXEDDURATIONS, 10
FRONTLOAD, 3, 1, 5
"""
EVERY_RULE_BROKEN = "0, 0\n0, 0\n2, 1\n1, 0\n1, 0\n"


@pytest.fixture(scope="module")
def chromium():
    started = browser.Browser()
    yield started
    started.close()


def evaluate(chromium, cwd, instance, solution, status=0):
    """The JSON output with its findings, and the figures of the page."""
    page_path = os.path.join(os.fsencode(cwd), b"page.html")
    result = subprocess.run([ITC, instance, solution, "--json", "--violations", "--html", page_path],
                            cwd=cwd, capture_output=True)
    assert result.returncode == status, result.stderr
    page = chromium.load(os.fsdecode(page_path))
    assert page.requests == [page.url]
    assert page.errors == []
    figures = page.evaluate(COLLECT)
    assert figures["injected"] == 0
    assert all(chart["ok"] for chart in figures["charts"]), figures["charts"]
    return json.loads(result.stdout), figures


def check_against_json(report, page):
    assert page["feasible"] == ("true" if report["distance"] == 0 else "false")
    assert page["distance"] == str(report["distance"])
    assert page["soft"] == str(report["soft"])
    assert page["counts"] == {k: str(v) for k, v in report["hard"].items()}
    assert page["conflictStudents"] == str(report["conflict_students"])
    assert page["excessSeats"] == str(report["excess_seats"])
    by_term = {}
    for finding in report["findings"]:
        by_term[finding["term"]] = by_term.get(finding["term"], 0) + 1
    assert [row[2:] for row in page["softTerms"][:-1]] == [
        [str(by_term.get(term, 0)), str(cost)] for term, cost in report["soft_terms"].items()]
    assert page["softTerms"][-1][-1] == str(report["soft"])
    for term, shown in page["findings"].items():
        assert shown["rows"] == min(by_term[term], 10), term
        assert shown["heading"].endswith("(%d)" % by_term[term]), term
    assert sorted(page["findings"]) == sorted(t for t in by_term if t in report["hard"])
    assert page["softBars"] == 7


def test_every_rule_broken_shows_the_json_figures_and_marks_the_grid(chromium, tmp_path):
    (tmp_path / "i.exam").write_text(INSTANCE)
    (tmp_path / "s.sol").write_text(EVERY_RULE_BROKEN)
    report, page = evaluate(chromium, tmp_path, "i.exam", "s.sol")
    check_against_json(report, page)
    assert (page["gridRows"], page["gridRooms"], page["gridExams"]) == (3, 2, 5)
    assert (page["over"], page["excl"], page["mixed"]) == (1, 1, 2)
    # Exams 0 and 1 in conflict, 2 too long and in the AFTER line, 4 room-exclusive not alone.
    assert page["hardExams"] == 4


def widest_instance():
    """The public instance with the most rooms and a solution of it, if the data is there."""
    if not os.path.isdir(DATA):
        return None
    best = None
    for name in sorted(os.listdir(DATA)):
        directory = os.path.join(DATA, name)
        exam = os.path.join(directory, "exam_comp_%s.exam" % name)
        solutions = os.path.join(directory, "solutions")
        if not os.path.isfile(exam) or not os.path.isdir(solutions) or not os.listdir(solutions):
            continue
        with open(exam) as file:
            rooms = next(int(line.split(":")[1].strip(" ]\n")) for line in file
                         if line.startswith("[Rooms:"))
        if best is None or rooms > best[0]:
            best = (rooms, exam, os.path.join(solutions, sorted(os.listdir(solutions))[0]))
    return best


def test_a_wide_public_instance_keeps_its_grid_in_its_box(chromium, tmp_path):
    widest = widest_instance()
    if widest is None:
        pytest.skip("no public data at %r" % DATA)
    _, exam, solution = widest
    report, page = evaluate(chromium, tmp_path, exam, solution)
    check_against_json(report, page)
    with open(exam) as file:
        periods = next(int(line.split(":")[1].strip(" ]\n")) for line in file
                       if line.startswith("[Periods:"))
    assert page["gridRows"] == periods
    assert page["gridExams"] == sum(1 for line in open(solution) if line.strip())
    assert page["wrapScrolls"]
    assert page["pageWidth"] <= page["window"]


def test_hostile_file_names_stay_text(chromium, tmp_path):
    instance = b"<i>b\"&'\xff.exam"
    solution = b"<img src=x onerror=alert(1)>.sol"
    with open(os.path.join(os.fsencode(tmp_path), instance), "w") as file:
        file.write(INSTANCE)
    with open(os.path.join(os.fsencode(tmp_path), solution), "w") as file:
        file.write(EVERY_RULE_BROKEN)
    _, page = evaluate(chromium, tmp_path, instance, solution)
    assert page["instanceFile"] == "<i>b\"&'\\xff.exam"
    assert page["title"] == "exameval-itc <i>b\"&'\\xff.exam"
    assert page["solutionFile"] == "<img src=x onerror=alert(1)>.sol"
