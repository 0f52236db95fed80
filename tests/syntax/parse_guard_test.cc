// The tracking allocator behind every tree-sitter allocation: an allocation the system
// refuses ends the run as running out of memory anywhere else does, outside a guarded parse
// and inside one that is within its ceiling alike; only the ceiling abandons a parse. The
// ceilings themselves are tested through the syntax index.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "syntax/syntax_index.h"

// The library's allocation hooks; the tracking allocator is installed in them before main.
extern "C" {
extern void* (*ts_current_malloc)(std::size_t size);
extern void* (*ts_current_calloc)(std::size_t count, std::size_t size);
extern void* (*ts_current_realloc)(void* pointer, std::size_t size);
}

namespace quillspan {
namespace {

// Sizes that no system can give, so the failure does not depend on the machine's memory.
TEST(ParseGuardDeathTest, AllocationRefusedOutsideAGuardedParseRunsOutOfMemory) {
  struct Case {
    const char* name;
    void* (*allocate)();
  };
  const Case cases[] = {
      {"malloc", [] { return ts_current_malloc(SIZE_MAX); }},
      {"calloc whose size overflows", [] { return ts_current_calloc(SIZE_MAX / 2, 4); }},
      {"realloc", [] { return ts_current_realloc(ts_current_malloc(16), SIZE_MAX); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.allocate(), ::testing::ExitedWithCode(2), "^out of memory\n$");
  }
}

// The address space the process has mapped, in bytes (VmSize in /proc/self/status).
std::uint64_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// A parse that runs out of memory while it is within its ceiling says nothing about the file:
// the run ends with the out-of-memory line and status 2, and the file is never taken as not
// placement-judged. Each case runs in a child process whose address space is limited to what
// it has mapped plus 64 MiB. A Rust and a Python file of 100,000 tagged lines (3.5 MB each,
// ceilings near 1 GB, with the Python scanner's state among the allocations) need more than
// that; text whose error recovery passes its ceiling (14 MB for 24 KB) is abandoned within it
// as before, and the child goes on to exit by itself.
TEST(ParseGuardDeathTest, AllocationRefusedWithinTheCeilingRunsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds reserve terabytes of address space and abort when an "
                  "allocation fails";
#endif
  std::string rust = "fn f() {}\n";
  std::string python = "def f(): pass\n";
  for (int i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    const std::string tag = "[impl->REQ-A-" + std::to_string(i % 1000) + "]\n";
    rust += "let _ = " + n + "; // " + tag;
    python += "_ = " + n + "  # " + tag;
  }
  std::string recovery = "function f() {}\n";
  for (int i = 0; recovery.size() < 20000; ++i) {
    recovery += "function g" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
  }
  for (int i = 0; i < 1000; ++i) recovery += "x=]>";

  struct Case {
    const char* path;
    const std::string* text;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"a.rs", &rust, 2, "^out of memory\n$"},
      {"a.py", &python, 2, "^out of memory\n$"},
      {"a.js", &recovery, 0, "^$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto index_with_little_memory = [&c] {
      const rlimit limit{mapped_bytes() + (std::uint64_t{64} << 20), RLIM_INFINITY};
      if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
      // 0 for a file set aside, 3 for one indexed.
      std::_Exit(index_for_placement(c.path, *c.text).has_value() ? 3 : 0);
    };
    EXPECT_EXIT(index_with_little_memory(), ::testing::ExitedWithCode(c.status), c.error);
  }
}

}  // namespace
}  // namespace quillspan
