"""exameval-serve's page in headless Chromium, driven through chromedriver as a
person would use it: load set 4 from the page, watch a search bring the cost
down, stop it, pick an exam and read its previews, commit one, undo, pin and
download. The server is the real program on a free loopback port."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import pytest
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from browser import find_chromium, headless_flags

SERVE = os.environ["EXAMEVAL_SERVE_BINARY"]
ITC = os.environ["EXAMEVAL_ITC_BINARY"]
EXAMEVAL = os.environ["EXAMEVAL_BINARY"]
EXAMPLES = os.environ["EXAMEVAL_EXAMPLES"]
# chromedriver takes only canonical paths for a file input.
SET4 = os.path.realpath(os.path.join(os.environ["EXAMEVAL_ITC_DATA"], "set4", "exam_comp_set4.exam"))
# Where screenshots go when asked for (not part of the test's verdict).
SCREENS = os.environ.get("EXAMEVAL_SCREENS")
# Generous: CI runs this beside other tests on two cores.
WAIT_SECONDS = 60


def find_chromedriver():
    """EXAMEVAL_CHROMEDRIVER when set, else chromedriver on the PATH."""
    found = os.environ.get("EXAMEVAL_CHROMEDRIVER") or shutil.which("chromedriver")
    if not found:
        raise RuntimeError("chromedriver not found: run tools/install-deps or set EXAMEVAL_CHROMEDRIVER")
    return found


@pytest.fixture(scope="module")
def server():
    process = subprocess.Popen([SERVE, "--port", "0"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:\d+", line)
        assert match, "no address in %r" % line
        yield match.group(0)
    finally:
        process.terminate()
        assert process.wait(timeout=WAIT_SECONDS) == 0


@pytest.fixture(scope="module")
def downloads():
    directory = tempfile.mkdtemp(prefix="exameval-downloads-")
    yield directory
    shutil.rmtree(directory, ignore_errors=True)


@pytest.fixture(scope="module")
def driver(downloads):
    profile = tempfile.mkdtemp(prefix="exameval-chromium-")
    options = Options()
    options.binary_location = find_chromium()
    for flag in headless_flags(profile):
        options.add_argument(flag)
    options.add_argument("--window-size=1400,1000")
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads, "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    started = webdriver.Chrome(service=Service(executable_path=find_chromedriver()), options=options)
    started.execute_cdp_cmd("Browser.setDownloadBehavior",
                            {"behavior": "allow", "downloadPath": downloads})
    yield started
    started.quit()
    shutil.rmtree(profile, ignore_errors=True)


def wait(driver, condition, message):
    def attempt(_):
        try:
            return condition()
        except StaleElementReferenceException:
            return False
    return WebDriverWait(driver, WAIT_SECONDS, poll_frequency=0.05).until(attempt, message)


def text(driver, element_id):
    """The element's text, read in one step (the page may redraw it at any time)."""
    return driver.execute_script(
        "const node = document.getElementById(arguments[0]); return node && node.textContent",
        element_id)


def itc_cost(driver):
    distance, soft = driver.execute_script(
        "return ['cost-distance', 'cost-soft'].map(id => document.getElementById(id).textContent)")
    return int(distance), int(soft)


def click(driver, css):
    """Clicks what css selects once it is there (the page redraws its grid on
    every change, so an element found earlier may be gone)."""
    def attempt():
        driver.find_element(By.CSS_SELECTOR, css).click()
        return True
    wait(driver, attempt, "nothing to click at " + css)


def keys(driver, typed, modifier=None):
    """Types as a person does, into whatever has the focus."""
    chain = ActionChains(driver)
    if modifier:
        chain.key_down(modifier)
    chain.send_keys(typed)
    if modifier:
        chain.key_up(modifier)
    chain.perform()


def placement(driver):
    """Each card's exam and the period of the slot it is drawn in."""
    return driver.execute_script("""
        return [...document.querySelectorAll('#grid .card')]
          .map(card => [card.dataset.exam, card.closest('.slot').dataset.period]).sort()""")


def screenshot(driver, name):
    if SCREENS:
        os.makedirs(SCREENS, exist_ok=True)
        driver.save_screenshot(os.path.join(SCREENS, name))


def idle(driver):
    """The page has no request in flight that changes what it shows."""
    return driver.execute_script("return !document.body.classList.contains('solving')")


def test_set4_as_a_person_uses_it(server, driver, downloads):
    driver.get(server + "/")
    driver.find_element(By.ID, "file-exam").send_keys(SET4)
    driver.find_element(By.ID, "load-button").click()
    wait(driver, lambda: re.search(r"/s/[^/]+$", driver.current_url), "no session address")
    wait(driver, lambda: driver.find_elements(By.CSS_SELECTOR, "#grid .card"), "no cards")
    session_url = driver.current_url
    # 273 exams in 21 periods of 7 days, one room: every exam a card.
    assert len(driver.find_elements(By.CSS_SELECTOR, "#grid .card")) == 273
    assert len(driver.find_elements(By.CSS_SELECTOR, "#grid .period")) == 21
    assert len(driver.find_elements(By.CSS_SELECTOR, "#grid .day")) == 7
    loaded = itc_cost(driver)
    loaded_placement = placement(driver)
    terms = driver.execute_script(
        "return [...document.querySelectorAll('#cost-terms .term')].map(term => term.dataset.term)")
    assert set(terms) >= {"two_in_a_row", "period_penalty"}
    screenshot(driver, "set4-loaded.png")

    # A reload and a second tab come back to the same session and cost.
    driver.refresh()
    wait(driver, lambda: driver.find_elements(By.CSS_SELECTOR, "#grid .card"), "reload lost the session")
    assert itc_cost(driver) == loaded

    # A search: the best cost falls, drawn as it goes; stop answers once ended.
    driver.find_element(By.ID, "seconds").clear()
    driver.find_element(By.ID, "seconds").send_keys("20")
    driver.find_element(By.ID, "threads").clear()
    driver.find_element(By.ID, "threads").send_keys("2")
    driver.find_element(By.ID, "start").click()
    wait(driver, lambda: itc_cost(driver) < loaded, "the cost did not fall")
    wait(driver, lambda: placement(driver) != loaded_placement, "the grid did not follow the best")
    wait(driver, lambda: driver.find_element(By.CSS_SELECTOR, "#curve .soft-line")
         .get_attribute("points").count(" ") >= 6, "no curve")
    screenshot(driver, "set4-mid-solve.png")
    driver.find_element(By.ID, "stop").click()
    wait(driver, lambda: idle(driver) and not driver.find_element(By.ID, "start").get_attribute("disabled"),
         "the search did not stop")
    solved = itc_cost(driver)
    assert solved < loaded
    # The curve ends on the best the header shows.
    wait(driver, lambda: driver.execute_script(
        "return document.querySelector('#curve text.axis').textContent").endswith(
            "\u2192 %d" % solved[1]), "the curve does not end on the best")
    driver.switch_to.new_window("tab")
    driver.get(session_url)
    wait(driver, lambda: driver.find_elements(By.CSS_SELECTOR, "#grid .card"), "no session in a new tab")
    assert itc_cost(driver) == solved
    driver.close()
    driver.switch_to.window(driver.window_handles[0])

    # Pick the smallest exam of the first period: every period shows its change.
    # Read in one step: the page may redraw its grid between two driver calls.
    exam = driver.execute_script(
        "const cards = document.querySelectorAll('#grid .period')[0].querySelectorAll('.card');"
        "return cards[cards.length - 1].dataset.exam")
    click(driver, "#grid .card[data-exam='%s']" % exam)
    wait(driver, lambda: len(driver.find_elements(By.CSS_SELECTOR, "#grid .slot .chip .delta")) == 21,
         "no preview in every period")
    assert len(driver.find_elements(By.CSS_SELECTOR, "#grid .chip.here")) == 1
    screenshot(driver, "set4-preview.png")

    # Commit the best move: the cost changes by exactly the previewed amount.
    hard, soft, period = driver.execute_script("""
        const chips = [...document.querySelectorAll('#grid .slot .chip[data-soft]')].map(chip =>
          [Number(chip.dataset.hard), Number(chip.dataset.soft), chip.closest('.slot').dataset.period]);
        chips.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
        return chips[0];""")
    click(driver, "#grid .slot[data-period='%s'] .chip" % period)
    wait(driver, lambda: driver.find_elements(By.ID, "last-change"), "no change shown")
    assert driver.execute_script("return document.getElementById('last-change').dataset.matches") == "true"
    moved = itc_cost(driver)
    assert moved == (solved[0] + hard, solved[1] + soft)

    # Undo by the key; a drag and drop moves too, by its previewed amount.
    keys(driver, "z", Keys.CONTROL)
    wait(driver, lambda: itc_cost(driver) == solved, "undo did not restore the cost")
    # chromedriver carries no HTML5 drag between elements: the events are the
    # browser's own, dispatched as a drag would.
    driver.execute_script("""
        window.dragged = new DataTransfer();
        document.querySelector(arguments[0]).dispatchEvent(
          new DragEvent('dragstart', {bubbles: true, cancelable: true, dataTransfer: window.dragged}));""",
        "#grid .card[data-exam='%s']" % exam)
    wait(driver, lambda: driver.find_elements(By.CSS_SELECTOR, "#grid .slot.target .chip[data-soft]"),
         "no preview while dragging")
    hard, soft = driver.execute_script("""
        const chip = document.querySelector('#grid .slot.target .chip[data-soft]');
        for (const type of ['dragenter', 'dragover', 'drop'])
          chip.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: window.dragged}));
        return [Number(chip.dataset.hard), Number(chip.dataset.soft)];""")
    wait(driver, lambda: itc_cost(driver) == (solved[0] + hard, solved[1] + soft), "the drop did not move")
    keys(driver, "z", Keys.CONTROL)
    wait(driver, lambda: itc_cost(driver) == solved, "undo did not restore the cost")

    # Pin the exam to its period with the key.
    keys(driver, "p")
    pinned = "#grid .card.pinned[data-exam='%s']" % exam
    wait(driver, lambda: driver.find_elements(By.CSS_SELECTOR, pinned), "no pin")
    assert text(driver, "picked-pin") == "pinned to its period"

    # The downloaded solution scores as the page shows it.
    click(driver, "#download-solution")
    wait(driver, lambda: [f for f in os.listdir(downloads) if not f.endswith(".crdownload")],
         "no download")
    name = [f for f in os.listdir(downloads) if not f.endswith(".crdownload")][0]
    result = subprocess.run([ITC, "--json", SET4, os.path.join(downloads, name)],
                            capture_output=True, text=True)
    scored = json.loads(result.stdout)
    assert (scored["distance"], scored["soft"]) == solved
    click(driver, "#download-report")
    wait(driver, lambda: [f for f in os.listdir(downloads) if f.endswith(".html")], "no report")

    # The page asked nothing of any other origin and reported no error.
    origins = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => new URL(e.name).origin)")
    assert set(origins) <= {server}
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    assert errors == []
    assert driver.current_url == session_url


def test_first_family_with_hostile_file_names(server, driver, downloads, tmp_path):
    """The first family's three files, named like markup: the names stay text,
    the penalty reads as exameval prints it for the downloaded timetable."""
    # An address that names no session says so and offers the form.
    driver.get(server + "/s/no-such-session")
    wait(driver, lambda: "not on the server" in text(driver, "message"), "no word of the unknown session")
    assert driver.find_element(By.ID, "load-view").is_displayed()

    base = tmp_path / "<img src=x onerror=alert(1)>"
    for extension in ("exm", "stu", "RES", "sol"):
        shutil.copy(os.path.join(EXAMPLES, "small." + extension), "%s.%s" % (base, extension))
    driver.get(server + "/")
    click(driver, "input[name='family'][value='proximity']")
    for field, extension in (("exm", "exm"), ("stu", "stu"), ("res", "RES"), ("solution", "sol")):
        driver.find_element(By.ID, "file-" + field).send_keys("%s.%s" % (base, extension))
    click(driver, "#load-button")
    wait(driver, lambda: driver.find_elements(By.CSS_SELECTOR, "#grid .card"), "no cards")
    assert text(driver, "instance-name") == base.name
    assert driver.find_elements(By.CSS_SELECTOR, "img") == []
    assert text(driver, "cost-penalty") == "34.588333"
    # 140 exams in 13 periods, no days and no rooms.
    assert len(driver.find_elements(By.CSS_SELECTOR, "#grid .period")) == 13
    assert len(driver.find_elements(By.CSS_SELECTOR, "#grid .card")) == 140

    # A preview names the penalty after each move, and a commit reaches it.
    click(driver, "#grid .card[data-exam='51']")
    wait(driver, lambda: len(driver.find_elements(By.CSS_SELECTOR, "#grid .chip[data-soft]")) == 12,
         "no preview in every other period")
    title, period = driver.execute_script(
        "const chip = document.querySelector('#grid .chip[data-soft]');"
        "return [chip.title, chip.closest('.slot').dataset.period]")
    after = re.search(r"penalty after (\S+)", title).group(1)
    click(driver, "#grid .slot[data-period='%s'] .chip" % period)
    wait(driver, lambda: text(driver, "cost-penalty") == after, "the penalty is not the previewed one")

    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    click(driver, "#download-solution")
    wait(driver, lambda: [f for f in os.listdir(downloads) if not f.endswith(".crdownload")], "no download")
    name = [f for f in os.listdir(downloads) if not f.endswith(".crdownload")][0]
    shutil.copy(os.path.join(downloads, name), "%s.sol" % base)
    printed = subprocess.run([EXAMEVAL, str(base)], capture_output=True, text=True).stdout
    assert printed == "penalty for the input timetable: %s\n" % after
