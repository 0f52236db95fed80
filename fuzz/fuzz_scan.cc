// Fuzz target: the tag scanner on arbitrary text under one comment syntax, chosen at build time
// by QUILLSPAN_FUZZ_SYNTAX (c_like, python, markdown, hash or tla). The text is decoded as the
// scanner's caller does (it scans only valid UTF-8). Every record must name an existing line,
// every tag a known stage and a well-formed id, a line at most one parse error; and the same
// text with CRLF line endings must give the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/file_kind.h"
#include "scan/scan.h"
#include "scan/scan_file.h"
#include "scan/tags.h"
#include "util/invariant.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr CommentSyntax k_syntax = CommentSyntax::QUILLSPAN_FUZZ_SYNTAX;

std::uint64_t count_lines(std::string_view text) {
  std::uint64_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

void check_records(const ScanResult& result, std::uint64_t line_count, const StageSet& known) {
  for (const Tag& tag : result.tags) {
    check(tag.line >= 1 && tag.line <= line_count, "tag on a line the text does not have");
    check(known.contains(tag.stage), "tag with an unknown stage");
    check(is_requirement_id(tag.id), "tag with a malformed id");
  }
  std::uint64_t previous = 0;
  for (const TagParseError& error : result.parse_errors) {
    check(error.line >= 1 && error.line <= line_count, "parse error on a missing line");
    check(error.line > previous, "two parse errors on one line, or out of order");
    previous = error.line;
  }
  check(result.scan_errors.empty(), "scanning a text reported a read error");
}

bool same_records(const ScanResult& a, const ScanResult& b) {
  if (a.tags.size() != b.tags.size() || a.parse_errors.size() != b.parse_errors.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.tags.size(); ++i) {
    if (a.tags[i].stage != b.tags[i].stage || a.tags[i].id != b.tags[i].id ||
        a.tags[i].line != b.tags[i].line) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.parse_errors.size(); ++i) {
    if (a.parse_errors[i].line != b.parse_errors[i].line) return false;
  }
  return true;
}

}  // namespace
}  // namespace quillspan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  static const StageSet known = {"doc", "impl", "unit", "int", "perf", "sign-off_2"};
  static const std::string path = "src/fuzzed";
  const std::string text =
      utf8::decode_lossy(std::string_view(reinterpret_cast<const char*>(data), size));

  ScanResult result;
  scan_text(text, k_syntax, path, known, result);
  check_records(result, count_lines(text), known);

  // Line endings of CR LF must read as LF alone (only where the text has no CR of its own).
  if (text.find('\r') == std::string::npos) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
      if (c == '\n') crlf.push_back('\r');
      crlf.push_back(c);
    }
    ScanResult crlf_result;
    scan_text(crlf, k_syntax, path, known, crlf_result);
    check(same_records(result, crlf_result), "CR LF line endings change the records");
  }
  return 0;
}
