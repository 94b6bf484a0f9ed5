#!/usr/bin/python3
"""Simulated annealing of an examination timetable with exameval's exact deltas.

    PYTHONPATH=build/release/python examples/python/anneal.py examples/small --seed 1

Starts from BASE.sol, proposes single moves and Kempe chain exchanges, accepts
each by the Metropolis rule on its exact change of penalty, prints the penalty
whenever the best timetable improves and writes the best one (by default to
BASE-best.sol, a solution file that `exameval` reads back to the same digits).
The run is deterministic for a seed and a number of steps.
"""

import argparse
import array
import math
import random

import exameval


def change(instance, delta):
    """The change of penalty that a delta stands for (a double, for the rule)."""
    return (400000000 * delta.clashing_exams + delta.weighted_sum / instance.record_count) / 2


def anneal(instance, timetable, rng, steps, start_temperature, end_temperature):
    """Anneals timetable in place; returns the best period table met and its cost."""
    best = array.array("i", memoryview(timetable).tobytes())
    best_cost = timetable.cost
    exams, periods = instance.exam_count, instance.period_count
    cooling = (end_temperature / start_temperature) ** (1 / max(steps, 1))
    temperature = start_temperature
    for step in range(1, steps + 1):
        exam = rng.randint(1, exams)
        period = rng.randrange(periods)
        kempe = rng.random() < 0.3
        delta = timetable.kempe_delta(exam, period) if kempe else timetable.move_delta(exam, period)
        value = change(instance, delta)
        if value <= 0 or rng.random() < math.exp(-value / temperature):
            if kempe:
                timetable.kempe(exam, period)
            else:
                timetable.move(exam, period)
            if instance.compare(timetable.cost, best_cost) < 0:
                best_cost = timetable.cost
                best = array.array("i", memoryview(timetable).tobytes())
                print(f"step {step}: penalty {timetable.penalty_text()}", flush=True)
        temperature *= cooling
    return best, best_cost


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("base", help="base name: BASE.RES, BASE.exm, BASE.stu, BASE.sol")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--steps", type=int, default=200000)
    parser.add_argument("--start-temperature", type=float, default=2.0)
    parser.add_argument("--end-temperature", type=float, default=0.01)
    parser.add_argument("--output", help="where the best timetable goes (BASE-best.sol)")
    args = parser.parse_args()

    instance = exameval.Instance.load(args.base)
    timetable = exameval.Timetable(instance, exameval.read_solution(instance, args.base + ".sol"))
    print(f"start: penalty {timetable.penalty_text()}", flush=True)
    best, _ = anneal(instance, timetable, random.Random(args.seed), args.steps,
                     args.start_temperature, args.end_temperature)
    output = args.output or args.base + "-best.sol"
    result = exameval.Timetable(instance, best)
    result.write(output)
    print(f"best: penalty {result.penalty_text()} written to {output}")


if __name__ == "__main__":
    main()
