// Child processes: run a program found through PATH, with the null device or a short text as
// standard input, wait for it, and capture its standard output, standard error and exit status.
#pragma once

#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace quillspan {

// What a finished child process left behind. Output is kept as raw bytes; callers decode it.
struct ProcessOutput {
  int exit_code = -1;      // the exit status, or -1 when the child was killed by a signal
  bool exited_normally = false;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Extra environment entries set (or overridden) for the child only, as NAME, VALUE.
using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

// The most standard input that run_process takes: what a pipe holds without a reader.
inline constexpr std::size_t k_max_process_input = PIPE_BUF;

// Runs `argv[0]` (looked up through PATH) with `argv`, to completion. Its standard input is
// `input` (at most k_max_process_input bytes, followed by the end of the input), or the null
// device when `input` is empty. Fails with the operating system's text when the program
// cannot be started (for example, not found).
Result<ProcessOutput> run_process(const std::vector<std::string>& argv,
                                  const EnvOverrides& env = {}, std::string_view input = {});

// The operating system's description of errno value `code` followed by " (os error N)".
std::string os_error_text(int code);

}  // namespace quillspan
