// Improves a timetable by local search: random moves of one exam and random
// Kempe chains, each taken when it does not raise the penalty. Every figure
// comes from libexameval, so the penalty printed at the end is the one
// exameval prints for the written file.
//
//   exameval-solver BASE OUT.sol [--seed N] [--steps N] [--seconds S]
#include <exameval/exameval.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace {

struct Options {
  std::string base;
  std::string out;
  unsigned seed = 1;
  long steps = 100000;
  double seconds = 10.0;
};

Options parse(int argc, char** argv) {
  if (argc < 3) throw std::invalid_argument("usage: exameval-solver BASE OUT.sol [--seed N] "
                                            "[--steps N] [--seconds S]");
  Options options{argv[1], argv[2]};
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seed") options.seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
    else if (flag == "--steps") options.steps = std::stol(argv[i + 1]);
    else if (flag == "--seconds") options.seconds = std::stod(argv[i + 1]);
    else throw std::invalid_argument("unknown option " + flag);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    const exameval::Instance instance = exameval::Instance::load(options.base);
    exameval::Timetable timetable(instance,
                                  exameval::readSolution(instance, options.base + ".sol"));
    std::cout << "start penalty: " << timetable.penaltyText() << '\n';

    std::mt19937 random(options.seed);
    std::uniform_int_distribution<exameval::Exam> anyExam(1, instance.examCount());
    std::uniform_int_distribution<exameval::Period> anyPeriod(0, instance.periodCount() - 1);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(options.seconds);
    long step = 0;
    for (; step < options.steps; ++step) {
      if (step % 1024 == 0 && std::chrono::steady_clock::now() > deadline) break;
      const exameval::Exam exam = anyExam(random);
      const exameval::Period period = anyPeriod(random);
      const bool kempe = step % 8 == 0;
      const exameval::Cost delta =
          kempe ? timetable.kempeDelta(exam, period) : timetable.moveDelta(exam, period);
      if (instance.compare(delta, exameval::Cost{}) > 0) continue;
      if (kempe) timetable.kempe(exam, period);
      else timetable.move(exam, period);
    }
    timetable.write(options.out);
    std::cout << "steps: " << step << '\n';
    std::cout << "final penalty: " << timetable.penaltyText() << '\n';
    return 0;
  } catch (const exameval::Error& error) {
    std::cerr << "exameval-solver: " << error.what() << '\n';
    return error.status();
  } catch (const std::exception& error) {
    std::cerr << "exameval-solver: " << error.what() << '\n';
    return 2;
  }
}
