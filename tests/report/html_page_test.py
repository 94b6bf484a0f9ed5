"""exameval-report --html in headless Chromium: every page loads without a
console error and without a request beyond its own file, shows the figures of
the JSON report for the same input, and shows hostile identifiers and file
names as text."""

import json
import os
import subprocess

import pytest

import browser

REPORT = os.environ["EXAMEVAL_REPORT_BINARY"]
EXAMPLES = os.environ["EXAMEVAL_EXAMPLES"]

# Every figure the tests read, table rows as lists of cell texts.
COLLECT = """(() => {
  const text = id => { const e = document.getElementById(id); return e && e.textContent; };
  const rows = id => {
    const t = document.getElementById(id);
    return t && [...t.tBodies[0].rows].map(r => [...r.cells].map(c => c.textContent));
  };
  const charts = [...document.querySelectorAll('svg')].map(svg => {
    const [title, desc] = svg.getAttribute('aria-labelledby').split(' ')
      .map(id => document.getElementById(id));
    return {id: svg.id, title: title && title.textContent, desc: desc && desc.textContent,
            inSvg: !!(title && desc && svg.contains(title) && svg.contains(desc))};
  });
  const count = selector => document.querySelectorAll(selector).length;
  return {
    title: document.title, base: text('base'), penalty: text('penalty'),
    softCost: text('soft-cost'), exact: text('penalty-exact'),
    feasible: document.getElementById('feasibility') &&
      document.getElementById('feasibility').dataset.feasible,
    unplaced: text('unplaced-count'), clashes: text('clash-count'),
    outOfRange: text('out-of-range-count'),
    byDistance: rows('by-distance'), loads: rows('loads-table'), instance: rows('instance'),
    clashTable: rows('clashes'), outOfRangeTable: rows('out-of-range'),
    topExams: rows('top-exams'), topPairs: rows('top-pairs'),
    recordFigures: rows('record-figures'), histogram: rows('histogram-table'),
    heatMap: rows('heat-map-table'), costliest: rows('costliest-records'),
    costliestLabels: [...document.querySelectorAll('#costliest-chart text.label')]
      .map(t => t.textContent),
    ranking: rows('ranking'), charts,
    counts: {distanceBars: count('#distance-chart rect.costbar'),
             examBars: count('#exams-chart rect'), dots: count('#rank-chart circle.dot'),
             crosses: count('#rank-chart path.cross'), best: count('#rank-chart line.best'),
             injected: count('script, img, i, iframe, object, embed, link, [onerror], [onload]')},
  };
})()"""


@pytest.fixture(scope="module")
def chromium():
    started = browser.Browser()
    yield started
    started.close()


def run(args, cwd, status=0):
    result = subprocess.run([REPORT, *args], cwd=cwd, capture_output=True)
    assert result.returncode == status, result.stderr
    return result.stdout


def write_instance(directory, base, res, exm, stu, sol=None):
    for extension, content in ((b"RES", res), (b"exm", exm), (b"stu", stu), (b"sol", sol)):
        if content is not None:
            name = os.fsencode(base) + b"." + extension
            with open(os.path.join(os.fsencode(directory), name), "wb") as file:
                file.write(content if isinstance(content, bytes) else content.encode())


def open_page(chromium, path):
    """Loads the page and checks that it asked for nothing and reported nothing."""
    page = chromium.load(path)
    assert page.requests == [page.url]
    assert page.errors == []
    figures = page.evaluate(COLLECT)
    for chart in figures["charts"]:
        assert chart["title"] and chart["desc"] and chart["inSvg"], chart
    assert figures["counts"]["injected"] == 0
    return figures


def single_report(chromium, tmp_path, base, cwd, status=0):
    report = json.loads(run([base, "--json", "--html", str(tmp_path / "page.html")], cwd, status))
    return report, open_page(chromium, tmp_path / "page.html")


def shown(value):
    """A JSON figure as the page shows it: one that does not exist (null) as "-"."""
    return "-" if value is None else str(value)


def check_against_json(report, page):
    cost, feasibility = report["cost"], report["feasibility"]
    penalty = cost["penalty"]
    assert page["penalty"] == (penalty["printed"] if penalty else "none")
    assert page["softCost"] == shown(cost["softCost"]["value"])
    assert page["feasible"] == ("true" if feasibility["feasible"] else "false")
    assert page["unplaced"] == str(len(feasibility["unplaced"]))
    assert page["clashes"] == str(len(feasibility["clashingPairs"]))
    assert page["outOfRange"] == str(len(feasibility["outOfRange"]))
    assert page["byDistance"] == [
        [str(d["distance"]), str(d["pairs"]), str(d["shared"]), str(d["weight"]),
         shown(d["contribution"]["value"])] for d in cost["byDistance"]]
    assert page["counts"]["distanceBars"] == 5

    # Each row of the loads holds a period, a range of them ("0–2") or those outside.
    periods = report["instance"]["periods"]
    covered = []
    for label, exams, enrolments in page["loads"] or []:
        if label == "outside":
            held = [l for l in report["loads"] if not 0 <= l["period"] < periods]
        else:
            first, _, last = label.partition("–")
            span = range(int(first), int(last or first) + 1)
            covered.extend(span)
            held = [l for l in report["loads"] if l["period"] in span]
        assert [exams, enrolments] == [str(sum(l["exams"] for l in held)),
                                       str(sum(l["enrolments"] for l in held))], label
    assert covered == list(range(max(periods, 0)))

    instance = dict(page["instance"])
    for key, label in (("periods", "periods"), ("examsEvaluated", "exams evaluated"),
                       ("records", "student records"), ("enrolments", "enrolments"),
                       ("conflictPairs", "conflict pairs"),
                       ("duplicateEnrolments", "duplicate enrolments")):
        assert instance[label] == str(report["instance"][key])
    assert [row[:3] for row in page["topExams"] or []] == [
        [str(x["exam"]), str(x["period"]), shown(x["share"]["value"])] for x in cost["topExams"]]
    assert [[row[0], row[1], row[-1]] for row in page["topPairs"] or []] == [
        [str(x["exams"][0]), str(x["exams"][1]), shown(x["cost"]["value"])]
        for x in cost["topPairs"]]
    if report["instance"]["records"] > 0:
        figures = dict(page["recordFigures"])
        assert figures["mean cost"] == cost["records"]["mean"]
        assert figures["with a cost"] == str(cost["records"]["withCost"])
        assert sum(int(row[2]) for row in page["histogram"]) == report["instance"]["records"]


def test_small_shows_the_json_figures(chromium, tmp_path):
    report, page = single_report(chromium, tmp_path, os.path.join(EXAMPLES, "small"), tmp_path)
    check_against_json(report, page)
    assert page["feasible"] == "true" and page["exact"].startswith("41506 / 600 / 2")
    assert page["counts"]["examBars"] == report["instance"]["periods"]
    # The heat map's cells at each distance hold that distance's shared records.
    by_distance = [0] * 5
    for first, second, shared in page["heatMap"]:
        apart = int(second) - int(first)
        if 1 <= apart <= 5:
            by_distance[apart - 1] += int(shared)
    assert by_distance == [d["shared"] for d in report["cost"]["byDistance"]]


# Instance "a" of the report's end-to-end tests with its clashing solution:
# exams 1 and 2 clash in period 0, exam 3 sits in period 9 of 0 to 4.
INSTANCE_A = ("5\n", "1 3\n2 2\n3 2\n4 5\n",
              "s1 1\ns1 2\ns2 3\ns3 2\ns3 3\ns3 4\ns1 4\ns1 1\ns4 1\ns5 9\ns6 9\n")


@pytest.mark.parametrize("solution, status", [
    ("1 0\n2 0\n3 9\n4 4\n", 0),  # a clash and a period outside the timetable
    ("1 0\n2 1\n3 4\n", 3),       # exam 4 unplaced: no penalty
])
def test_infeasible_timetables_show_why_first(chromium, tmp_path, solution, status):
    write_instance(tmp_path, "a", *INSTANCE_A, solution)
    report, page = single_report(chromium, tmp_path, "a", tmp_path, status)
    check_against_json(report, page)
    assert page["feasible"] == "false"
    feasibility = report["feasibility"]
    assert (page["clashTable"] or []) == [
        [str(c["exams"][0]), str(c["exams"][1]), str(c["period"]), str(c["shared"])]
        for c in feasibility["clashingPairs"]]
    assert (page["outOfRangeTable"] or []) == [
        [str(o["exam"]), str(o["period"])] for o in feasibility["outOfRange"]]


def test_wide_timetables_group_their_periods(chromium, tmp_path):
    # 300 periods: three to a bar of the loads, four to a cell of the heat map.
    exams = "".join("%d 1\n" % e for e in range(1, 201))
    students = "".join("s%d %d\ns%d %d\n" % (e, e, e, e % 200 + 1) for e in range(1, 201))
    solution = "".join("%d %d\n" % (e, (e * 7) % 300) for e in range(1, 201))
    write_instance(tmp_path, "w", "300\n", exams, students, solution)
    report, page = single_report(chromium, tmp_path, "w", tmp_path)
    check_against_json(report, page)
    assert len(page["loads"]) == 100 and page["loads"][0][0] == "0\u20132"
    assert page["heatMap"][0][0] == "0\u20133"


def test_instances_without_periods_or_records_still_load(chromium, tmp_path):
    write_instance(tmp_path, "empty", "0\n", "1 0\n", "", "1 0\n")
    report, page = single_report(chromium, tmp_path, "empty", tmp_path)
    check_against_json(report, page)


HOSTILE = [b"<script>alert(1)</script>", b'"', b"&amp;", b"'", b"\xff\xfe<b>",
           b"<img/src=x/onerror=alert(2)>", "\u00e9t\u00e9".encode()]
# How the page shows them: bytes that are not UTF-8 as \xNN, the rest as written.
SHOWN = ["<script>alert(1)</script>", '"', "&amp;", "'", "\\xff\\xfe<b>",
         "<img/src=x/onerror=alert(2)>", "\u00e9t\u00e9"]
HOSTILE_BASE = b"<i>b\"&'\xff"


def test_hostile_identifiers_and_file_names_stay_text(chromium, tmp_path):
    # Every record takes exams 1 and 2, one period apart: all cost 16, listed in file order.
    students = b"".join(identifier + b" 1\n" + identifier + b" 2\n" for identifier in HOSTILE)
    write_instance(tmp_path, HOSTILE_BASE, b"3\n", b"1 1\n2 1\n", students, b"1 0\n2 1\n")
    page_path = tmp_path / "page.html"
    run([HOSTILE_BASE, "--html", str(page_path)], tmp_path)
    page = open_page(chromium, page_path)
    assert page["base"] == "<i>b\"&'\\xff"
    assert page["title"] == "exameval-report <i>b\"&'\\xff"
    assert [row[1] for row in page["costliest"]] == SHOWN
    assert page["costliestLabels"] == ["%s (record %d)" % (shown, n + 1) for n, shown in enumerate(SHOWN)]


def test_batch_ranks_as_the_json_lines(chromium, tmp_path):
    write_instance(tmp_path, "a", *INSTANCE_A)
    solutions = {"good.sol": "1 0\n2 4\n3 0\n4 2\n", "a.sol": "1 0\n2 1\n3 4\n4 3\n",
                 "clash.sol": "1 0\n2 0\n3 9\n4 4\n", "incomplete.sol": "1 0\n2 1\n3 4\n",
                 "bad.sol": "1 0\n2 x\n"}
    for name, content in solutions.items():
        (tmp_path / name).write_text(content)
    hostile = HOSTILE_BASE + b".sol"
    with open(os.path.join(os.fsencode(tmp_path), hostile), "wb") as file:
        file.write(b"1 0\n2 4\n3 0\n4 2\n")
    files = [*solutions, "missing.sol", hostile]
    args = ["a", "--solutions", *files, "--best-known", "4"]
    lines = [json.loads(line) for line in run([*args, "--json"], tmp_path, 2).splitlines()]
    text = run(args, tmp_path, 2).decode(errors="replace").splitlines()[1:]
    run([*args, "--html", str(tmp_path / "page.html")], tmp_path, 2)
    page = open_page(chromium, tmp_path / "page.html")

    shown = {name: name for name in files if isinstance(name, str)}
    shown[hostile] = "<i>b\"&'\\xff.sol"
    expected = []
    for line, text_line in zip(lines, text):
        file = shown[line["file"]] if line["file"] in shown else shown[hostile]
        if line["rank"] is None:
            expected.append(["-", file, "", "", "", "", "", "", line["message"]])
            continue
        expected.append([str(line["rank"]), file, str(line["clashes"]), str(line["unplaced"]),
                         str(line["outOfRange"]), line["penalty"] or "-", line["softCost"],
                         text_line.split()[-1], line.get("message", "")])
    assert page["ranking"] == expected
    scored = [line for line in lines if line["rank"] is not None]
    feasible = [line for line in scored
                if line["clashes"] == 0 and line["unplaced"] == 0 and line["outOfRange"] == 0]
    assert page["counts"]["dots"] == len(feasible)
    assert page["counts"]["crosses"] == len(scored) - len(feasible)
    assert page["counts"]["best"] == 1
