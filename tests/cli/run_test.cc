// The failures of the run step that end every command: a current directory that can no
// longer be read, and one that cannot be read for want of memory.
#include "cli/run.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>

#include "failing_calls.h"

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

// Exit statuses of the child: 2 when reading the current directory threw std::bad_alloc, 0
// when it returned, 5 when the filter could not be installed.
void read_current_directory_without_memory() {
  if (!testing::fail_system_calls({{SYS_getcwd, ENOMEM, std::nullopt}})) std::_Exit(5);
  try {
    (void)current_directory();
  } catch (const std::bad_alloc&) {
    std::_Exit(2);
  }
  std::_Exit(0);
}

TEST(RunDeathTest, CurrentDirectoryThatCannotBeReadForWantOfMemoryRunsOutOfMemory) {
  if (testing::k_audit_arch == 0) GTEST_SKIP() << "no system call numbers for this architecture";
  EXPECT_EXIT(read_current_directory_without_memory(), ::testing::ExitedWithCode(2), "");
}

}  // namespace
}  // namespace quillspan
