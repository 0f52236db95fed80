#include "util/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace quillspan {
namespace {

TEST(Process, CapturesBothStreamsAndStatus) {
  const auto r = run_process({"sh", "-c", "printf out; printf err >&2; exit 3"});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->exited_normally);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->stdout_bytes, "out");
  EXPECT_EQ(r->stderr_bytes, "err");
}

TEST(Process, StandardInputIsTheNullDevice) {
  const auto r = run_process({"cat"});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->stdout_bytes, "");
}

TEST(Process, StandardInputIsTheGivenText) {
  const std::string input(k_max_process_input, 'x');
  const auto r = run_process({"sh", "-c", "cat; printf end"}, {}, input);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->stdout_bytes, input + "end");
  // A child that reads nothing of it ends all the same.
  const auto ignored = run_process({"true"}, {}, "unread\n");
  ASSERT_TRUE(ignored) << ignored.error().message;
  EXPECT_EQ(ignored->exit_code, 0);
}

TEST(Process, LargeOutputOnBothPipesDoesNotDeadlock) {
  const auto r = run_process(
      {"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; head -c 5 /dev/zero"});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->stdout_bytes.size(), 300005u);
  EXPECT_EQ(r->stderr_bytes.size(), 300000u);
}

TEST(Process, EnvironmentOverride) {
  const auto r = run_process({"sh", "-c", "printf %s \"$LC_ALL\""}, {{"LC_ALL", "C"}});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->stdout_bytes, "C");
}

TEST(Process, MissingProgramIsAnError) {
  const auto r = run_process({"quillspan-no-such-program"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ProcessError::Kind::not_started);
  EXPECT_EQ(r.error().os_error, ENOENT);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

TEST(Process, KilledChildHasNoExitCodeButItsSignal) {
  const auto r = run_process({"sh", "-c", "kill -SEGV $$"});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_FALSE(r->exited_normally);
  EXPECT_EQ(r->exit_code, -1);
  EXPECT_EQ(r->signal, SIGSEGV);
  EXPECT_EQ(signal_name(r->signal), "SIGSEGV");
}

}  // namespace
}  // namespace quillspan
