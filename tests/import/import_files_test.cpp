// The importer's outputs placed in-process: a name taken after the command's
// check (as by another program meanwhile) is never replaced.
#include "import/import_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "evaluator/errors.h"
#include "support/test_support.h"

namespace exameval::import {
namespace {

std::set<std::string> names(const std::string& folder) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(ImportFiles, ANameTakenSinceTheCheckIsKeptAndNoOutputStays) {
  const testing::TempDir dir;
  const std::string base = dir.path() + "/t";
  dir.write("t.exm", "kept\n");
  try {
    writeOutputs({{base + ".RES", "4\n"}, {base + ".exm", "1 1\n"}, {base + ".stu", "1 1\n"}},
                 false);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.status(), 2);
    EXPECT_EQ(std::string(error.what()), base + ".exm exists already; --force replaces it");
  }
  // t.RES, placed before t.exm was found, went again; nothing under a temporary name.
  EXPECT_EQ(names(dir.path()), std::set<std::string>{"t.exm"});
  EXPECT_EQ(slurp(base + ".exm"), "kept\n");

  writeOutputs({{base + ".RES", "4\n"}, {base + ".exm", "1 1\n"}}, true);
  EXPECT_EQ(slurp(base + ".exm"), "1 1\n");
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"t.RES", "t.exm"}));
}

}  // namespace
}  // namespace exameval::import
