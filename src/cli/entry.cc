// The process side of both programs: SIGCHLD is set back to its default so that child
// processes can be waited for, the outcome of the command-line step is written to the two
// streams, and a failed allocation anywhere ends the run with the out-of-memory line.
#include "cli/entry.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "util/out_of_memory.h"
#include "util/process.h"

namespace quillspan {

namespace {

// Makes a failed `new` end the process with the out-of-memory line from the start: this runs
// before the program's other static objects are built (the command-line library builds some
// that allocate), and an allocation that fails there could not even throw, as the C++
// runtime's memory for exceptions may be missing too.
[[gnu::constructor(101)]] void exit_when_new_fails() { std::set_new_handler(exit_out_of_memory); }

bool write_all(std::FILE* stream, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0;
}

int run_and_print(int argc, char** argv, CommandLineMain command_line) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ProcessOutcome outcome = command_line(args);
  if (!write_all(stdout, outcome.out)) {
    const std::string message = "cannot write to standard output: " + os_error_text(errno) + "\n";
    write_all(stderr, message);
    return 2;
  }
  write_all(stderr, outcome.err);
  return outcome.status;
}

}  // namespace

int run_program(int argc, char** argv, CommandLineMain command_line) {
  // Memory can run out at any allocation, also in a destructor or a library function that
  // may not let an exception through (the JSON library allocates while it destroys a
  // document), so the first `new` that fails ends the run at once rather than throwing: the
  // handler installed before static initialisation stays in place for the whole run. Where
  // ICU or the C library report a failed allocation as a value, the code turns it into
  // std::bad_alloc, which ends the run here. Either way the report has not been written yet:
  // it is written only once the run has finished.
  std::set_new_handler(exit_out_of_memory);
  // git is waited for as a child process: a SIGCHLD that the parent ignored would have the
  // kernel reap it unseen, and the run would end for want of its status although git worked.
  restore_default_child_signal();
  try {
    return run_and_print(argc, argv, command_line);
  } catch (const std::bad_alloc&) {
    exit_out_of_memory();
  }
}

}  // namespace quillspan
