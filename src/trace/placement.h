// Tag placement: whether each tag of a declared requirement sits on something that can
// carry its evidence (a suitable code item, or Markdown prose).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "scan/scan.h"
#include "trace/model.h"

namespace quillspan {

struct PlacementResult {
  std::vector<Finding> findings;  // misplaced_tag findings, by path then scan order
  std::uint64_t unjudged_files = 0;
};

// Judges every tag of a declared requirement; reads the files again from `dir`, as the scan
// reached them through the manifest's scan roots.
PlacementResult judge_placement(const std::string& dir, const Manifest& manifest,
                                const ScanResult& scan);

}  // namespace quillspan
