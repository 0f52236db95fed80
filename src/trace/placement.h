// Tag placement: whether each tag of a declared requirement sits on something that can
// carry its evidence (a suitable code item, or Markdown prose).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "scan/scan.h"
#include "trace/model.h"

namespace quillspan {

// Path -> line -> the qualified name of the definition that a tag on that line attaches to.
using TagSymbolMap = std::map<std::string, std::map<std::uint64_t, std::string>>;

struct PlacementResult {
  std::vector<Finding> findings;  // misplaced_tag findings, by path then scan order
  std::uint64_t unjudged_files = 0;
  std::vector<UnjudgedFile> unjudged;  // the files counted in unjudged_files, by path
  TagSymbolMap symbols;  // filled by judge_placement_with_symbols only
};

// Judges every tag of a declared requirement; reads the files again from `dir`, as the scan
// reached them through the manifest's scan roots.
PlacementResult judge_placement(const std::string& dir, const Manifest& manifest,
                                const ScanResult& scan);

// The same judgement, and from the same parse of each tagged code file the definition that
// each tag of a declared requirement attaches to, as `change compile` resolves it (a file
// with syntax errors is indexed whole for it). The symbols are resolved also when placement
// is off; the findings and the unjudged count are those of judge_placement.
PlacementResult judge_placement_with_symbols(const std::string& dir, const Manifest& manifest,
                                             const ScanResult& scan);

}  // namespace quillspan
