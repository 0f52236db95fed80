// The tracking allocator behind every tree-sitter allocation, outside a guarded parse, where
// there is no parse to abandon: an allocation the system refuses ends the run as running out
// of memory anywhere else does. The guarded parse itself is tested through the syntax index.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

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

}  // namespace
}  // namespace quillspan
