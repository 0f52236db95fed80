// Child processes: run a program found through PATH, with the null device or a short text as
// standard input, wait for it, and capture its standard output, standard error and exit status.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace quillspan {

// What a finished child process left behind. Output is kept as raw bytes; callers decode it.
struct ProcessOutput {
  int exit_code = -1;  // the exit status, or -1 when the child was killed by a signal
  bool exited_normally = false;
  int signal = 0;  // the signal that ended the child, 0 when it exited
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Why run_process has no output to give.
struct ProcessError {
  enum class Kind : unsigned char {
    not_started,  // the program could not be started (not found, or no resources for it)
    output_lost,  // it was started, but its output could not be read to the end (it was
                  // killed and reaped) or its end could not be waited for (it is no longer
                  // this process's child, and is not signalled); nothing it wrote is kept
  };
  Kind kind = Kind::not_started;
  int os_error = 0;     // the errno of the failing call
  std::string message;  // the operating system's text; for output_lost, what failed first
};

// Extra environment entries set (or overridden) for the child only, as NAME, VALUE.
using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

// The most standard input that run_process takes: what a pipe holds without a reader.
inline constexpr std::size_t k_max_process_input = PIPE_BUF;

// Runs `argv[0]` (looked up through PATH) with `argv`, to completion. Its standard input is
// `input` (at most k_max_process_input bytes, followed by the end of the input), or the null
// device when `input` is empty. Fails when the program cannot be started (for example, not
// found) or when its output cannot be read whole; a partial capture is never returned. A call
// that fails for want of memory (ENOMEM) throws std::bad_alloc, once any child is reaped.
Result<ProcessOutput, ProcessError> run_process(const std::vector<std::string>& argv,
                                                const EnvOverrides& env = {},
                                                std::string_view input = {});

// Sets SIGCHLD back to its default disposition. A parent that ignores SIGCHLD passes that on
// through exec, and then the kernel reaps every child by itself, so that no child's end could
// be waited for; call it at the start of a program that runs child processes.
void restore_default_child_signal();

// True when `error` (an errno value) says that the system lacked the resources to start a
// process or open its pipes: processes, memory or file descriptors.
bool is_lack_of_resources(int error);

// Why `run`, a run of `program`, gave no answer of its own, such as "killed by SIGKILL
// (signal 9)" or "cannot start git: ..." (for want of resources), or what failed while its
// output was read. None when the program ran to its end, whatever its status, or could not
// be found or executed at all (the answer then is that it is not there).
std::optional<std::string> lost_answer(const Result<ProcessOutput, ProcessError>& run,
                                       std::string_view program);

// The operating system's short name of signal `number` ("SIGKILL"), or "signal N" when it
// has none.
std::string signal_name(int number);

// The operating system's description of errno value `code` followed by " (os error N)".
std::string os_error_text(int code);

}  // namespace quillspan
