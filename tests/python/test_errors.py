"""Every exception type with its fields, each message and status the exameval
command's own for the same files."""

import os
import shutil

import exameval
import pytest

from conftest import EXAMEVAL, EXAMPLES, run


def copy_t1(folder):
    for ext in ("RES", "exm", "stu", "sol"):
        shutil.copy(EXAMPLES / f"t1.{ext}", folder / f"t.{ext}")
    return str(folder / "t")


@pytest.mark.parametrize("ext, content, kind, status", [
    ("RES", None, exameval.OpenError, 10),
    ("exm", None, exameval.OpenError, 1),
    ("stu", None, exameval.OpenError, 1),
    ("sol", None, exameval.OpenError, 10),
    ("stu", "s1 1\ns1 x\n", exameval.InputError, 2),
    ("exm", "1 3\n2", exameval.InputError, 2),
    ("RES", "", exameval.InputError, 2),
    ("sol", "1 0\n2 -x\n", exameval.InputError, 2),
    ("sol", "1 0\n2 1\n", exameval.InputError, 3),  # exam 3 unplaced
])
def test_errors_carry_the_commands_message_and_status(tmp_path, ext, content, kind, status):
    base = copy_t1(tmp_path)
    path = f"{base}.{ext}"
    os.remove(path)
    if content is not None:
        with open(path, "w") as file:
            file.write(content)
    code, out, err = run(EXAMEVAL, base)
    with pytest.raises(kind) as caught:
        exameval.evaluate(base)
    error = caught.value
    assert error.status == status == code
    assert isinstance(error, exameval.Error)
    if kind is exameval.OpenError:
        assert isinstance(error, OSError)
        assert str(error) == out == f"Error.  Cannot open file:  {path}"
        assert error.path == path
    else:
        assert isinstance(error, ValueError)
        assert f"exameval: {error}\n" == err
        assert error.file == path
        # The line where the message names one, else None.
        assert error.line == (None if status == 3 else int(str(error).split(":")[1]))


def test_errors_without_a_file_have_none_fields():
    instance = exameval.Instance.from_text("6", "1 3\n2 2\n3 1\n", "s1 1\ns1 2\ns2 1\ns3 3\n")
    with pytest.raises(exameval.InputError) as caught:
        instance.penalty([-1, 0, 1])
    assert str(caught.value) == "exam 3 has no period (1 of 3 exams unplaced)"
    assert (caught.value.file, caught.value.line, caught.value.status) == (None, None, 3)
    with pytest.raises(exameval.InputError) as caught:
        exameval.Instance.from_text("6", "1 3\n2", "", name="mine")
    assert (caught.value.file, caught.value.line) == ("mine.exm", 2)


def test_a_file_that_cannot_be_written_is_a_status_4_error(tmp_path):
    instance = exameval.Instance.load(str(EXAMPLES / "t1"))
    timetable = exameval.Timetable(instance, [-1, 0, 1, 4])
    with pytest.raises(exameval.Error) as caught:
        timetable.write(tmp_path)  # a directory
    assert caught.value.status == 4
    assert not isinstance(caught.value, (exameval.OpenError, exameval.InputError))


@pytest.mark.parametrize("call", [
    lambda t: t.move(0, 1),
    lambda t: t.move_delta(4, 1),
    lambda t: t.swap(1, 4),
    lambda t: t.swap_delta(-1, 2),
    lambda t: t.kempe(0, 2),
    lambda t: t.kempe_chain(4, 2),
    lambda t: t.kempe_delta(4, 2),
    lambda t: t.move_deltas([1, 2, 4], [0, 0, 0]),
])
def test_moves_outside_the_exams_raise_index_error(call):
    instance = exameval.Instance.load(str(EXAMPLES / "t1"))
    timetable = exameval.Timetable(instance, [-1, 0, 1, 4])
    with pytest.raises(IndexError, match="is not among 1 to 3"):
        call(timetable)
    assert list(timetable.periods) == [-1, 0, 1, 4]
