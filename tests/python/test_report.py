"""report() is exameval-report --json: the same document, compared field for
field with the command's output, on the examples and on random instances."""

import json

import exameval
import pytest

from conftest import EXAMPLES, REPORT, random_instance, run


def command_report(base, top):
    status, out, err = run(REPORT, base, "--json", "--top", top)
    assert status in (0, 3), err
    return json.loads(out)


@pytest.mark.parametrize("name", ["t1", "small"])
@pytest.mark.parametrize("top", [0, 3, 10])
def test_examples_give_the_commands_document(name, top):
    base = str(EXAMPLES / name)
    assert exameval.report(base, top=top) == command_report(base, top)


def test_random_instances_give_the_commands_document(tmp_path, rng):
    for case in range(30):
        base = random_instance(rng, tmp_path, f"r{case}", unplaced=case % 3 == 0)
        top = rng.choice([0, 1, 10])
        document = exameval.report(base, top)
        assert document == command_report(base, top)
        assert document["schema"] == "exameval-report/1"


def test_the_default_top_is_ten_and_bad_input_raises(tmp_path):
    base = str(EXAMPLES / "small")
    assert exameval.report(base) == command_report(base, 10)
    with pytest.raises(ValueError, match="top must be from 0 to 1000000"):
        exameval.report(base, top=-1)
    with pytest.raises(exameval.OpenError) as caught:
        exameval.report(str(tmp_path / "none"))
    assert caught.value.status == 10
