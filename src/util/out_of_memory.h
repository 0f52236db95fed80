// Running out of memory: wherever it happens, it stops the run as an error does.
#pragma once

#include <string_view>

namespace quillspan {

// The one line written on standard error when memory runs out.
inline constexpr std::string_view k_out_of_memory_line = "out of memory\n";

// Writes k_out_of_memory_line on standard error and ends the process with status 2, the
// status of every error that stops a run. It allocates nothing and flushes no stream, so
// nothing the run had not written yet reaches standard output.
[[noreturn]] void exit_out_of_memory();

}  // namespace quillspan
