// The requirements-only view of a manifest text: the ids and titles of its requirement entries
// in document order, read without validating anything else, so that two revisions of a
// manifest can be compared even when one of them would not load.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/reader_error.h"

namespace quillspan {

struct Req {
  std::string id;
  std::optional<std::string> title;

  friend bool operator==(const Req&, const Req&) = default;
};

struct Raw {
  std::vector<Req> requirements;

  friend bool operator==(const Raw&, const Raw&) = default;
};

// Reads the requirement entries of the manifest `text`. Fails with the TOML reader's error or
// an error in the shape of `requirements`; show it with render_reader_report(error, text).
ReadResult<Raw> deserialize_raw(std::string_view text);

}  // namespace quillspan
