// The command-line definition of quillspan and the step that reads the process arguments
// into a `Cli` record. The argument parser does the parsing; what it cannot do (the
// statuses, the help shown when no command is given, the `help` subcommand, suggestions
// for mistyped names) is added around it here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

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

// The parse shared by both programs' command trees, named by `app`'s name: no argument shows
// the help on standard error with status 2; a refused parse gives its usage error (status 2)
// with suggestions for mistyped names; --help, --version and the `help` subcommand give
// their texts (status 0). None when `app` has parsed `args` and a command other than `help`
// was chosen.
std::optional<ParserExit> parse_commands(CLI::App& app, const std::vector<std::string>& args);

// The building blocks of a command tree, so that both programs' options behave alike.

// A repeatable option: every occurrence takes exactly one value and adds it to the list.
CLI::Option* add_repeatable(CLI::App& app, const std::string& name, const std::string& value_name,
                            std::string_view help = "");

// A single-valued option: giving it twice is a usage error.
CLI::Option* add_single(CLI::App& app, const std::string& name, const std::string& value_name,
                        std::string_view help = "");

// --json, a flag: false when absent; giving it twice or with a value is a usage error.
void add_json_flag(CLI::App& app);

// --group NAME and --ids IDS, both repeatable.
void add_scope_options(CLI::App& app);

// The help texts of --missing and --type. quillspan's `list` shows none; quillspan-report's
// commands, which take the same options, describe them.
struct ListScopeHelp {
  std::string_view missing;
  std::string_view type;
};

// The scope options of `list`, in its order: --missing STAGE and --type TYPE (repeatable, with
// the texts of `help`), then --group and --ids.
void add_list_scope_options(CLI::App& app, const ListScopeHelp& help = {});

// The values of the scope options of `list` from a parsed command that has them, as a List
// record with `json` false.
List read_list_scope(const CLI::App& command);

// `help [COMMAND]...`: the help of the named command, printed on standard output.
void add_help_command(CLI::App& app);

// The values of a repeatable option or positional of a parsed command, empty when absent.
std::vector<std::string> option_values(const CLI::App& command, const std::string& name);

// The value of a single-valued option or positional of a parsed command.
std::string single_value(const CLI::App& command, const std::string& name);

// The values of a repeatable option, each occurrence split at every comma (empty pieces
// kept, so that an empty id reaches the run step to be refused).
std::vector<std::string> comma_split_values(const CLI::App& command, const std::string& name);

// True when the flag was given.
bool flag_value(const CLI::App& command, const std::string& name);

// The value of a single-valued option, absent when not given.
std::optional<std::string> optional_value(const CLI::App& command, const std::string& name);

}  // namespace quillspan
