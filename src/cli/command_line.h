// The command-line definition of quillspan and the step that reads the process arguments
// into a `Cli` record. The argument parser does the parsing; what it cannot do (the
// statuses, the help shown when no command is given, the `help` subcommand, suggestions
// for mistyped names) is added around it here.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"

namespace CLI {
class App;
}

namespace quillspan {

// The complete command tree, named `quillspan`.
std::unique_ptr<CLI::App> build_cli_definition();

// Adds the commands, the top-level settings, the version and the description to `app`.
CLI::App& define_cli(CLI::App& app);

// Adds list, trace, check, lint, review and change (with its subcommand) to `app`.
CLI::App& define_commands(CLI::App& app);

// Adds `compile` to the `change` command.
CLI::App& define_change_command(CLI::App& change);

// The record of a parsed command line; `app` must have parsed successfully and chosen a
// command other than `help`.
Cli read_cli(const CLI::App& app);

// The record of the chosen command `command`.
CliCommand read_command(const CLI::App& command);

// The record of the chosen subcommand of the `change` command.
ChangeCommand read_change_command(const CLI::App& change);

// What the parser shows when it ends the run itself: help, version or a usage error, with
// the text for each stream and the exit status (0 for help and version asked for, else 2).
struct ParserExit {
  std::string out;
  std::string err;
  int status = 0;
};

// Reads the process arguments (without the program name) into a `Cli` record, or gives
// what the parser shows instead of running a command.
std::variant<Cli, ParserExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace quillspan
