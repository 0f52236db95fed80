// Scanner micro-benchmarks: throughput of UTF-8 validation and of every comment syntax on
// generated source text with few comments (the common case), of a whole-file read and scan,
// and of the exclude matcher. Compare the numbers before and after a change to the scanner.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "scan/scan_file.h"
#include "util/glob.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

const StageSet& stages() {
  static const StageSet set{"doc", "impl", "unit", "int"};
  return set;
}

// About `size` bytes of source text in the style of `syntax`: code lines with strings and
// brackets, one comment line in twenty, and a tag in one comment of ten.
std::string make_source(CommentSyntax syntax, std::size_t size) {
  std::string comment;
  std::string code = "    let value = compute(buffer[index], \"text\", other) + 42;";
  switch (syntax) {
    case CommentSyntax::c_like:
      comment = "    // explains the next step";
      break;
    case CommentSyntax::python:
      comment = "    # explains the next step";
      code = "    value = compute(buffer[index], 'text', other) + 42";
      break;
    case CommentSyntax::hash:
      comment = "  # explains the next step";
      code = "  key: value_with_some_text [item, other] \"quoted\"";
      break;
    case CommentSyntax::tla:
      comment = "\\* explains the next step";
      code = "Next == /\\ x' = x + 1 /\\ UNCHANGED <<y, z>>";
      break;
    case CommentSyntax::markdown:
      comment = "Some prose that [links](http://example.com) to a page.";
      code = "More prose about the design, with `code` and *emphasis* in it.";
      break;
  }
  std::string text;
  text.reserve(size + 256);
  for (std::size_t line = 0; text.size() < size; ++line) {
    if (line % 20 == 0) {
      text += comment;
      if (line % 200 == 0) text += " [impl->REQ-BENCH-1]";
    } else {
      text += code;
    }
    text += '\n';
  }
  return text;
}

constexpr std::size_t k_size = 4 << 20;

void bm_utf8_is_valid(benchmark::State& state) {
  const std::string text = make_source(CommentSyntax::c_like, k_size);
  for (auto _ : state) benchmark::DoNotOptimize(utf8::is_valid(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(bm_utf8_is_valid);

void bm_scan_text(benchmark::State& state, CommentSyntax syntax) {
  const std::string text = make_source(syntax, k_size);
  const std::string path = "src/file";
  ScanScratch scratch;
  for (auto _ : state) {
    ScanResult result;
    scan_text(text, syntax, path, stages(), result, scratch);
    benchmark::DoNotOptimize(result.tags.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(bm_scan_text, c_like, CommentSyntax::c_like);
BENCHMARK_CAPTURE(bm_scan_text, python, CommentSyntax::python);
BENCHMARK_CAPTURE(bm_scan_text, hash, CommentSyntax::hash);
BENCHMARK_CAPTURE(bm_scan_text, tla, CommentSyntax::tla);
BENCHMARK_CAPTURE(bm_scan_text, markdown, CommentSyntax::markdown);

// One read and scan of a 64 KiB file from the page cache, as discovery does per file.
void bm_scan_file(benchmark::State& state) {
  char dir_template[] = "/tmp/quillspan-bench-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::string dir = dir_template;
  const std::string full_path = dir + "/file.rs";
  const std::string text = make_source(CommentSyntax::c_like, 64 << 10);
  std::ofstream(full_path, std::ios::binary) << text;
  const std::map<std::string, FileKind> extensions;
  const std::vector<GlobPattern> excludes;
  ScanScratch scratch;
  for (auto _ : state) {
    SeenPaths seen;
    ScanResult result;
    scan_file(full_path, "file.rs", excludes, extensions, stages(), seen, result, scratch);
    benchmark::DoNotOptimize(result.tags.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  std::remove(full_path.c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(bm_scan_file);

void bm_glob_match(benchmark::State& state) {
  const auto pattern = GlobPattern::compile("**/target/**/*.min.js");
  const std::string path = "packages/web/src/components/widgets/table/layout/render.ts";
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches(path));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bm_glob_match);

}  // namespace
}  // namespace quillspan

BENCHMARK_MAIN();
