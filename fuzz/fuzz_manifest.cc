// Fuzz target: the manifest as load_manifest reads it, on arbitrary text and without the file
// read: the UTF-8 test, the TOML reader onto the raw records, the reader's error report, and
// validation against an empty repository directory made by the build. A manifest that loads
// must hold only what validation promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "manifest/manifest.h"
#include "manifest/raw_manifest.h"
#include "manifest/reader_error.h"
#include "manifest/validate.h"
#include "util/invariant.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!utf8::is_valid(text)) return 0;  // refused before parsing

  ReadResult<RawManifest> raw = parse_raw_manifest(text);
  if (!raw) {
    const std::string report = render_reader_report(raw.error(), text);
    check(!report.empty() && report.back() == '\n', "report without its final line feed");
    return 0;
  }

  Result<Manifest> manifest =
      validate_raw_manifest(std::move(raw).value(), QUILLSPAN_FUZZ_REPO_DIR);
  if (!manifest) {
    check(manifest.error().starts_with("manifest_error: "), "message without its prefix");
    return 0;
  }
  const StageSet known = known_stage_set(manifest.value());
  check(ordered_stages(manifest.value()).size() == known.size(), "stage order loses a stage");
  for (const Requirement& requirement : manifest->requirements) {
    for (const std::string& stage : requirement.required_stages) {
      check(known.contains(stage), "a requirement needs an unknown stage");
    }
  }
  for (const Signoff& signoff : manifest->signoffs) {
    check(known.contains(signoff.stage), "a signoff names an unknown stage");
  }
  return 0;
}
