// The one failure of the run pipeline that ends every command: a current directory that
// can no longer be read.
#include "cli/run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace quillspan {
namespace {

namespace fs = std::filesystem;

// [unit->REQ-RUN-ERROR]
TEST(Run, VanishedCurrentDirectoryEndsTheRunWithItsMessage) {
  const fs::path previous = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "quillspan-cwd-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  ASSERT_EQ(chdir(pattern.c_str()), 0);
  fs::remove(pattern);

  const Result<CommandOutcome> outcome = run(Cli{List{}});
  const ProcessOutcome printed = cli_main({"list", "--json"});
  fs::current_path(previous);

  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().starts_with("cannot read current directory: ")) << outcome.error();
  EXPECT_TRUE(outcome.error().ends_with(")")) << outcome.error();
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, outcome.error() + "\n");
  EXPECT_EQ(printed.status, 2);
}

}  // namespace
}  // namespace quillspan
