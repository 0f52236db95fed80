// load_manifest: reads quillspan.toml from the given directory, parses it into the raw records
// and validates them. Each failing phase gives one "manifest_error: " message; a parse failure
// carries the reader's whole report, so its closing parenthesis stands on a line of its own.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include "manifest/manifest.h"
#include "manifest/raw_manifest.h"
#include "manifest/reader_error.h"
#include "manifest/validate.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

// The whole content of the file at `path`, or the operating system's error text.
Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(os_error_text(errno));
  std::string content;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return unexpected(os_error_text(error));
    }
    if (count == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  return content;
}

}  // namespace

Result<Manifest> load_manifest(const std::string& dir) {
  // Read: the whole file, as UTF-8.
  Result<std::string> text = read_whole_file(std::filesystem::path(dir) / "quillspan.toml");
  if (!text) return unexpected("manifest_error: cannot read quillspan.toml (" + text.error() + ")");
  if (!utf8::is_valid(text.value())) {
    return unexpected(
        "manifest_error: cannot read quillspan.toml (stream did not contain valid UTF-8)");
  }

  // Parse: TOML onto the raw records.
  ReadResult<RawManifest> raw = parse_raw_manifest(text.value());
  if (!raw) {
    return unexpected("manifest_error: cannot parse quillspan.toml (" +
                      render_reader_report(raw.error(), text.value()) + ")");
  }

  // Validate and assemble.
  return validate_raw_manifest(std::move(raw).value(), dir);
}

}  // namespace quillspan
