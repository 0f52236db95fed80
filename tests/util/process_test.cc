#include "util/process.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "failing_calls.h"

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

// Exit statuses of the child, which runs `true` with SIGCHLD ignored as a parent may have left
// it (and set back to its default first with `restore`): 0 when the run gave an output, 3 with
// the message on standard error when it failed, 5 when the filter could not be installed. Any
// signal sent with kill ends the child with SIGSYS.
void run_with_child_signal_ignored(bool restore) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (::sigaction(SIGCHLD, &ignore, nullptr) != 0) std::_Exit(5);
  if (restore) restore_default_child_signal();
  if (!testing::forbid_system_calls({SYS_kill})) std::_Exit(5);
  const auto r = run_process({"true"});
  if (r) std::_Exit(r->exited_normally && r->exit_code == 0 ? 0 : 4);
  std::fprintf(stderr, "%s\n", r.error().message.c_str());
  std::_Exit(r.error().kind == ProcessError::Kind::output_lost ? 3 : 4);
}

// With SIGCHLD ignored the kernel reaps the child by itself and the wait for it fails; its pid
// is then never signalled, as it may name another process by now. Set back to its default, the
// same child is waited for as usual.
TEST(ProcessDeathTest, IgnoredChildSignalFailsTheWaitAndNothingIsSignalledAfterIt) {
  if (testing::k_audit_arch == 0) GTEST_SKIP() << "no system call numbers for this architecture";
  EXPECT_EXIT(run_with_child_signal_ignored(false), ::testing::ExitedWithCode(3),
              "^cannot wait for it to end: No child processes \\(os error 10\\)\n$");
  EXPECT_EXIT(run_with_child_signal_ignored(true), ::testing::ExitedWithCode(0), "^$");
  // The filter does catch a kill.
  EXPECT_EXIT(
      {
        if (!testing::forbid_system_calls({SYS_kill})) std::_Exit(5);
        ::kill(::getpid(), 0);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGSYS), "");
}

}  // namespace
}  // namespace quillspan
