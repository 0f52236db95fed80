// The process entry: the arguments go to cli_main; its texts are written to the two
// streams and its status becomes the exit status.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/run.h"
#include "util/process.h"

namespace {

bool write_all(std::FILE* stream, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const quillspan::ProcessOutcome outcome = quillspan::cli_main(args);
  if (!write_all(stdout, outcome.out)) {
    const std::string message =
        "cannot write to standard output: " + quillspan::os_error_text(errno) + "\n";
    write_all(stderr, message);
    return 2;
  }
  write_all(stderr, outcome.err);
  return outcome.status;
}
