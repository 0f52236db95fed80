// load_manifest: reads quillspan.toml from the given directory, parses it into the raw records
// and validates them. Each failing phase gives one "manifest_error: " message; a parse failure
// carries the reader's whole report, so its closing parenthesis stands on a line of its own.
// The text read is handed back beside the manifest when the caller asks for it.
#include <string>
#include <utility>

#include "manifest/manifest.h"
#include "manifest/manifest_file.h"
#include "manifest/raw_manifest.h"
#include "manifest/reader_error.h"
#include "manifest/validate.h"

namespace quillspan {

Result<LoadedManifest> load_manifest_with_text(const std::string& dir) {
  // Read: the whole file, as UTF-8.
  Result<std::string> text = read_manifest_file(dir);
  if (!text) return unexpected("manifest_error: cannot read quillspan.toml (" + text.error() + ")");

  // Parse: TOML onto the raw records.
  ReadResult<RawManifest> raw = parse_raw_manifest(text.value());
  if (!raw) {
    return unexpected("manifest_error: cannot parse quillspan.toml (" +
                      render_reader_report(raw.error(), text.value()) + ")");
  }

  // Validate and assemble.
  Result<Manifest> manifest = validate_raw_manifest(std::move(raw).value(), dir);
  if (!manifest) return unexpected(std::move(manifest).error());
  return LoadedManifest{std::move(manifest).value(), std::move(text).value()};
}

Result<Manifest> load_manifest(const std::string& dir) {
  Result<LoadedManifest> loaded = load_manifest_with_text(dir);
  if (!loaded) return unexpected(std::move(loaded).error());
  return std::move(loaded->manifest);
}

}  // namespace quillspan
