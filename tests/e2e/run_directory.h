// A fresh directory for each test's run of the program, removed after it.
#pragma once

#include <gtest/gtest.h>

#include "program.h"

namespace adequacy::testing {

class InRunDirectory : public ::testing::Test {
 protected:
  void SetUp() override { directory = make_temp_directory(); }
  void TearDown() override { remove_tree(directory); }

  // The program, run in the directory.
  ChildOptions options() const {
    ChildOptions o;
    o.argv = {program};
    o.directory = directory;
    return o;
  }
  std::string path() const { return directory + "/ZAVPU.TXT"; }

  std::string directory;
};

}  // namespace adequacy::testing
