// The process entry: the arguments go to cli_main; its texts are written to the two
// streams and its status becomes the exit status. Running out of memory anywhere in the run
// ends it with the out-of-memory line instead.
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/run.h"
#include "util/out_of_memory.h"
#include "util/process.h"

namespace {

bool write_all(std::FILE* stream, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0;
}

int run_and_print(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
  // Memory can run out at any allocation, also in a destructor or a library function that
  // may not let an exception through (the JSON library allocates while it destroys a
  // document), so the first `new` that fails ends the run at once rather than throwing.
  // Where ICU or the C library report a failed allocation as a value, the code turns it into
  // std::bad_alloc, which ends the run here. Either way the report has not been written yet:
  // it is written only once the run has finished.
  std::set_new_handler(quillspan::exit_out_of_memory);
  try {
    return run_and_print(argc, argv);
  } catch (const std::bad_alloc&) {
    quillspan::exit_out_of_memory();
  }
}
