// What both programs' `main` do around their command-line step: write the outcome's texts on
// the two streams and return its status, with running out of memory anywhere in the run
// ending it with the out-of-memory line instead.
#pragma once

#include <string>
#include <vector>

#include "cli/run.h"

namespace quillspan {

// The command-line step of one program: the arguments (without the program name) in, the
// texts to print and the status out.
using CommandLineMain = ProcessOutcome (*)(const std::vector<std::string>& args);

// Sets SIGCHLD back to its default disposition, runs `command_line` on argv, writes standard
// output and then standard error, and returns the exit status; 2 with a message when standard
// output cannot be written.
int run_program(int argc, char** argv, CommandLineMain command_line);

}  // namespace quillspan
