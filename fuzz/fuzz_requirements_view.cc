// Fuzz target: the requirements-only view of a manifest text (deserialize_raw), with its
// error report. Where the full raw reading accepts the same text, the view must accept it
// too and list the same ids and titles in the same order: both read the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "manifest/raw_manifest.h"
#include "manifest/reader_error.h"
#include "manifest/requirements_view.h"
#include "util/invariant.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  // Its callers decode git's output and the manifest file as UTF-8 first.
  const std::string text =
      utf8::decode_lossy(std::string_view(reinterpret_cast<const char*>(data), size));

  ReadResult<Raw> view = deserialize_raw(text);
  if (!view) {
    const std::string report = render_reader_report(view.error(), text);
    check(!report.empty() && report.back() == '\n', "report without its final line feed");
  }

  ReadResult<RawManifest> full = parse_raw_manifest(text);
  if (!full) return 0;
  check(view.has_value(), "the view refuses a manifest whose raw records read");
  const std::vector<RawRequirement>& requirements = full->requirements;
  check(view->requirements.size() == requirements.size(), "the view lists other entries");
  for (std::size_t i = 0; i < requirements.size(); ++i) {
    check(view->requirements[i].id == requirements[i].id, "the view reads another id");
    check(view->requirements[i].title == requirements[i].title, "the view reads another title");
  }
  return 0;
}
