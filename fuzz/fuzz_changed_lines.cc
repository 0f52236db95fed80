// Fuzz target: the parser of git's zero-context diff in the changed-since step, on arbitrary
// text decoded as its caller decodes git's output, then re-keyed under a show-prefix. No added
// line may be numbered 0, and re-keying may only drop or shorten paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "changed/changed_lines.h"
#include "util/invariant.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  const std::string diff =
      utf8::decode_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  ChangedLines lines = parse_changed_lines(diff);
  std::size_t total = 0;
  for (const auto& [path, numbers] : lines) {
    check(!numbers.contains(0), "an added line numbered 0");
    total += numbers.size();
  }
  const ChangedLines kept = strip_show_prefix(std::move(lines), "src/");
  std::size_t kept_total = 0;
  for (const auto& [path, numbers] : kept) kept_total += numbers.size();
  check(kept_total <= total, "re-keying added lines");
  return 0;
}
