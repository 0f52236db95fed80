// Attachment micro-benchmarks: judging every tag of one generated Python file, as placement
// does (an index of the parts the tags read, one locator, a verdict per tag), at two sizes of
// two shapes that generated files of tagged cases take: a tagged statement on every line,
// and a run of tag comment lines above one function, each with the index built in the loop
// and without. Time per tag stays flat as the file doubles when attaching grows linearly
// with the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "syntax/syntax_index.h"
#include "trace/placement_rules.h"

namespace quillspan {
namespace {

struct TaggedFile {
  std::string text;
  std::vector<Tag> tags;
};

// `lines` statements `xN = 1`, each with a tag in a comment at its end.
TaggedFile tagged_lines(std::uint64_t lines) {
  TaggedFile file;
  for (std::uint64_t line = 1; line <= lines; ++line) {
    // Appended piece by piece: g++ 12 warns falsely on "x" + std::to_string(...).
    file.text += 'x';
    file.text += std::to_string(line);
    file.text += " = 1  # [impl->REQ-A-" + std::to_string(line % 100) + "]\n";
    file.tags.push_back(Tag{"impl", "REQ-A-" + std::to_string(line % 100), "gen.py", line});
  }
  return file;
}

// `lines` tag comment lines, then one function.
TaggedFile comments_above_one_def(std::uint64_t lines) {
  TaggedFile file;
  for (std::uint64_t line = 1; line <= lines; ++line) {
    file.text += "# [impl->REQ-A-" + std::to_string(line % 100) + "]\n";
    file.tags.push_back(Tag{"impl", "REQ-A-" + std::to_string(line % 100), "gen.py", line});
  }
  file.text += "def f():\n    pass\n";
  return file;
}

// Judges every tag of `file` per iteration: with `Measure::whole`, the index is built each
// time too (what placement pays per file); with `Measure::attachment`, it is built once
// beforehand and only the locator and the verdicts are timed.
enum class Measure : std::uint8_t { whole, attachment };

void judge_all(benchmark::State& state, const TaggedFile& file, Measure measure) {
  std::vector<std::uint64_t> lines;
  for (const Tag& tag : file.tags) lines.push_back(tag.line);
  const std::optional<SyntaxIndex> prebuilt = index_for_placement("gen.py", file.text, lines);
  if (!prebuilt) {
    state.SkipWithError("the file was not indexed");
    return;
  }
  for (auto _ : state) {
    std::optional<SyntaxIndex> built;
    if (measure == Measure::whole) built = index_for_placement("gen.py", file.text, lines);
    const SyntaxIndex& index = measure == Measure::whole ? *built : *prebuilt;
    const ItemLocator items(index, ItemLocator::Items::all);
    std::size_t misplaced = 0;
    for (const Tag& tag : file.tags) {
      misplaced += judge_code_tag(items, tag, ModuleBannerPolicy::reject).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(misplaced);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(file.tags.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.text.size()));
}

// The sizes each shape runs at; times in milliseconds.
void tagged_line_counts(benchmark::internal::Benchmark* benchmark) {
  for (const std::int64_t lines : {25000, 50000, 100000, 200000}) benchmark->Arg(lines);
  benchmark->Unit(benchmark::kMillisecond);
}

void comment_line_counts(benchmark::internal::Benchmark* benchmark) {
  for (const std::int64_t lines : {20000, 40000}) benchmark->Arg(lines);
  benchmark->Unit(benchmark::kMillisecond);
}

void BM_TaggedLines(benchmark::State& state, Measure measure) {
  judge_all(state, tagged_lines(static_cast<std::uint64_t>(state.range(0))), measure);
}
BENCHMARK_CAPTURE(BM_TaggedLines, whole, Measure::whole)->Apply(tagged_line_counts);
BENCHMARK_CAPTURE(BM_TaggedLines, attachment, Measure::attachment)->Apply(tagged_line_counts);

void BM_TagCommentsAboveOneDef(benchmark::State& state, Measure measure) {
  judge_all(state, comments_above_one_def(static_cast<std::uint64_t>(state.range(0))), measure);
}
BENCHMARK_CAPTURE(BM_TagCommentsAboveOneDef, whole, Measure::whole)->Apply(comment_line_counts);
BENCHMARK_CAPTURE(BM_TagCommentsAboveOneDef, attachment, Measure::attachment)
    ->Apply(comment_line_counts);

}  // namespace
}  // namespace quillspan

BENCHMARK_MAIN();
