// A system call on a scanned file that fails with ENOMEM (the kernel found no memory for it)
// is the run running out of memory, not a fault of the file: the scan and the second read
// throw std::bad_alloc, which ends the run with the out-of-memory line, instead of recording
// a scan error or passing the file over. Each case runs in a child process in which a seccomp
// filter makes the chosen calls fail with ENOMEM.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "failing_calls.h"
#include "scan/reread.h"
#include "scan/scan_file.h"
#include "temp_tree.h"

namespace quillspan {
namespace {

using testing::TempTree;

// Exit statuses of the child: 2 when the operation threw std::bad_alloc, 0 when it returned,
// 5 when the filter could not be installed.
void run_with_failing_calls(const std::vector<long>& numbers, const std::function<void()>& body) {
  std::vector<testing::FailingCall> calls;
  for (const long number : numbers) calls.push_back({number, ENOMEM, std::nullopt});
  if (!testing::fail_system_calls(calls)) std::_Exit(5);
  try {
    body();
  } catch (const std::bad_alloc&) {
    std::_Exit(2);
  }
  std::_Exit(0);
}

TEST(ScanOutOfMemoryDeathTest, EnomemFromOpenFstatOrReadOfAScannedFileRunsOutOfMemory) {
  if (testing::k_audit_arch == 0) GTEST_SKIP() << "no system call numbers for this architecture";
  TempTree tree;
  tree.write("a.rs", "// [impl->REQ-A]\nfn a() {}\n");
  const StageSet stages{"impl"};

  struct Call {
    const char* name;
    std::vector<long> numbers;
  };
  // The C library makes an fstat call through either system call; in these operations
  // neither is made for anything but the open file.
  const Call calls[] = {
    {"open", {SYS_openat}},
#if defined(SYS_fstat)
    {"fstat", {SYS_fstat, SYS_newfstatat}},
#else
    {"fstat", {SYS_newfstatat}},
#endif
    {"read", {SYS_read}},
  };
  struct Operation {
    const char* name;
    std::function<void()> body;
  };
  const auto scan = [&](NonRegularPath non_regular) {
    ScanResult result;
    SeenPaths seen;
    ScanScratch scratch;
    scan_file(tree.path("a.rs"), "a.rs", {}, {}, stages, seen, result, scratch, non_regular);
  };
  const auto reread = [&](DiscoveryMode discovery) {
    (void)read_scanned_file(tree.root(), {"."}, discovery, "a.rs");
  };
  const Operation operations[] = {
      {"walk scan", [&] { scan(NonRegularPath::report); }},
      {"listing scan", [&] { scan(NonRegularPath::skip); }},
      {"walk reread", [&] { reread(DiscoveryMode::walk); }},
      {"listing reread", [&] { reread(DiscoveryMode::listing); }},
  };
  for (const Operation& operation : operations) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(operation.name) + ", " + call.name);
      EXPECT_EXIT(run_with_failing_calls(call.numbers, operation.body),
                  ::testing::ExitedWithCode(2), "");
    }
  }
}

}  // namespace
}  // namespace quillspan
