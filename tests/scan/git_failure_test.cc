// What discovery makes of a git listing that fails for reasons of the machine rather than of
// the repository. A seccomp filter in a child process makes the calls that start git or read
// its output fail; the run must then stop with a message (or run out of memory), never take
// the output read so far as the listing and never fall back to walking the roots, and the
// child must be killed and reaped, not waited on for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "failing_calls.h"
#include "scan/discovery.h"
#include "temp_tree.h"

namespace quillspan {
namespace {

using testing::FailingCall;
using testing::TempTree;

// Pipes opened after this are numbered from here on, so a filter can fail reads of them alone.
constexpr std::uint32_t k_first_pipe_descriptor = 100;

// Fills the descriptor numbers below k_first_pipe_descriptor (closed on exec, so the programs
// started keep theirs free).
void occupy_low_descriptors() {
  while (true) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::_Exit(7);
    if (fd + 1 >= static_cast<int>(k_first_pipe_descriptor)) return;
  }
}

// Exit statuses of the child: 0 when discovery returned a result, 3 with the message on
// standard error when it failed, 2 when it ran out of memory, 5 when the filter could not be
// installed, 6 when a child process was left behind.
void scan_with_failing_calls(const std::string& root, const std::string& path,
                             const std::vector<FailingCall>& calls) {
  occupy_low_descriptors();
  ::setenv("PATH", path.c_str(), 1);
  if (!testing::fail_system_calls(calls)) std::_Exit(5);
  try {
    const Result<ScanResult> result =
        scan_repository(root, {"."}, {}, {}, GitStrategy::auto_, StageSet{"impl"});
    const bool reaped = ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
    if (!reaped) std::_Exit(6);
    if (result) std::_Exit(0);
    std::fprintf(stderr, "%s\n", result.error().c_str());
    std::_Exit(3);
  } catch (const std::bad_alloc&) {
    std::_Exit(2);
  }
}

TEST(GitListingFailureDeathTest, StartOrOutputFailuresStopTheScanOrRunOutOfMemory) {
  if (testing::k_audit_arch == 0) GTEST_SKIP() << "no system call numbers for this architecture";
  TempTree tree;
  tree.write("a.rs", "// [impl->REQ-A]\nfn a() {}\n");
  // A git whose listing is larger than a pipe holds: a reader that stopped reading and
  // waited for it would wait for ever.
  tree.write("bin/git", "#!/bin/sh\nexec /usr/bin/head -c 300000 /dev/zero\n");
  ASSERT_EQ(::chmod(tree.path("bin/git").c_str(), 0755), 0);

  std::vector<long> spawn_calls = {SYS_clone};
#if defined(SYS_clone3)
  spawn_calls.push_back(SYS_clone3);
#endif
  std::vector<long> poll_calls = {SYS_ppoll};
#if defined(SYS_poll)
  poll_calls.push_back(SYS_poll);
#endif
  const auto failing = [](const std::vector<long>& numbers, int error,
                          std::optional<std::uint32_t> from = std::nullopt) {
    std::vector<FailingCall> calls;
    for (const long number : numbers) calls.push_back({number, error, from});
    return calls;
  };
  struct Case {
    const char* name;
    std::vector<FailingCall> calls;
    int status;
    const char* message;  // a part of standard error, for status 3
  };
  const Case cases[] = {
      {"no process for git", failing(spawn_calls, EAGAIN), 3,
       "^git ls-files: cannot start git: Resource temporarily unavailable \\(os error 11\\)\n$"},
      {"no memory to start git", failing(spawn_calls, ENOMEM), 2, ""},
      {"no descriptor for a pipe", failing({SYS_pipe2}, EMFILE), 3,
       "^git ls-files: cannot start git: Too many open files \\(os error 24\\)\n$"},
      {"poll fails", failing(poll_calls, EINVAL), 3,
       "^git ls-files: cannot read its output: Invalid argument \\(os error 22\\)\n$"},
      {"poll runs out of memory", failing(poll_calls, ENOMEM), 2, ""},
      {"read fails", failing({SYS_read}, EIO, k_first_pipe_descriptor), 3,
       "^git ls-files: cannot read its output: Input/output error \\(os error 5\\)\n$"},
      {"read runs out of memory", failing({SYS_read}, ENOMEM, k_first_pipe_descriptor), 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(scan_with_failing_calls(tree.root(), tree.path("bin"), c.calls),
                ::testing::ExitedWithCode(c.status), c.message);
  }
  // The same git with nothing failing answers, so the cases above fail for their calls alone.
  EXPECT_EXIT(scan_with_failing_calls(tree.root(), tree.path("bin"), {}),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillspan
