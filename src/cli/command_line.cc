// The command tree of quillspan, declared with CLI11, and the parse that turns the process
// arguments into a `Cli` record. CLI11 parses; this file adds what it lacks: one exit
// status for every usage error, the help shown on standard error when a command is
// missing, a `help` subcommand, a suggestion for a mistyped command or option, the empty
// value of `--option=`, and a usage error naming a flag that was given a value.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/version.h"
#include "util/invariant.h"

namespace quillspan {

namespace {

constexpr int k_usage_status = 2;
constexpr std::string_view k_help_command = "help";
constexpr std::string_view k_scope_group_help =
    "Scope to a manifest-declared [[groups]] entry. Repeatable; unioned";
constexpr std::string_view k_scope_ids_help =
    "Scope to specific requirement ids (comma-separated). Repeatable; unioned with --group";
constexpr std::string_view k_fail_on_help =
    "Lowest priority that fails check. Findings below this level still print but do not "
    "change the exit code. Default: must";
// CLI11 reads `--option=` as `--option` alone and takes the next argument as its value. The
// empty text after '=' is a value like any other, so the parse is given `--option=` followed
// by this byte instead: no process argument can hold a NUL byte, and every text read back
// from the parser has it removed.
constexpr char k_empty_value_mark = '\0';

// `text` without the mark that stands for the empty value of `--option=`.
std::string without_empty_value_mark(std::string text) {
  std::erase(text, k_empty_value_mark);
  return text;
}

// The chain of chosen commands below the top level, outermost first.
std::vector<const CLI::App*> chosen_chain(const CLI::App& app) {
  std::vector<const CLI::App*> chain{&app};
  while (true) {
    const std::vector<CLI::App*> chosen = chain.back()->get_subcommands();
    if (chosen.empty()) return chain;
    chain.push_back(chosen.front());
  }
}

// The command path shown in usage and help lines, such as "quillspan change compile".
std::string command_path(const std::vector<const CLI::App*>& chain) {
  std::string path;
  for (const CLI::App* app : chain) {
    if (!path.empty()) path += ' ';
    path += app->get_name();
  }
  return path;
}

std::string help_text(const CLI::App& app, const std::string& path) {
  return app.get_formatter()->make_help(&app, path, CLI::AppFormatMode::Normal);
}

std::string usage_line(const CLI::App& app, const std::string& path) {
  CLI::Formatter formatter;
  return formatter.make_usage(&app, path);
}

// Edit distance with adjacent transpositions counted as one edit.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The candidate closest to `typed`, when it is close enough to be what the user meant.
std::optional<std::string> closest_name(std::string_view typed,
                                        const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = edit_distance(typed, candidate);
    const std::size_t allowed =
        std::max<std::size_t>(1, std::min(typed.size(), candidate.size()) / 3);
    if (distance <= allowed && (!best || distance < best_distance)) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::vector<std::string> subcommand_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return names;
}

std::vector<std::string> long_option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// [impl->REQ-CLI-SUGGEST]
// A hint for each unexpected argument that looks like a mistyped command or option.
std::string suggestions(const CLI::App& app, const std::vector<std::string>& extras) {
  std::string text;
  for (const std::string& extra : extras) {
    const bool is_option = extra.starts_with("--");
    const std::string typed = is_option ? extra.substr(0, extra.find('=')) : extra;
    const std::optional<std::string> match =
        closest_name(typed, is_option ? long_option_names(app) : subcommand_names(app));
    if (!match) continue;
    text += "\n  tip: a similar " + std::string(is_option ? "option" : "subcommand") +
            " exists: '" + *match + "'";
  }
  return text;
}

ParserExit usage_error(const std::vector<const CLI::App*>& chain, const std::string& message,
                       const std::string& hints) {
  std::string err = "error: " + message + "\n";
  if (!hints.empty()) err += hints.substr(1) + "\n";
  err += "\n" + usage_line(*chain.back(), command_path(chain)) +
         "\nFor more information, try '--help'.\n";
  return ParserExit{"", err, k_usage_status};
}

// The long name of the flag that `error` reports as given a value, if that is what it is.
// CLI11's own text for this names the flag without its dashes and says nothing a user can
// act on.
std::optional<std::string> flag_given_a_value(const std::vector<const CLI::App*>& chain,
                                              const CLI::ParseError& error) {
  if (error.get_name() != "ArgumentMismatch") return std::nullopt;
  for (const CLI::App* command : chain) {
    for (const CLI::Option* option : command->get_options()) {
      for (const std::string& name : option->get_lnames()) {
        if (std::string_view(error.what()) == CLI::ArgumentMismatch::FlagOverride(name).what()) {
          return "--" + name;
        }
      }
    }
  }
  return std::nullopt;
}

// [impl->REQ-CLI-USAGE]
// The texts and status for a parse that CLI11 refused or ended early.
ParserExit parser_exit(const CLI::App& app, const CLI::ParseError& error) {
  const std::vector<const CLI::App*> chain = chosen_chain(app);
  const std::string path = command_path(chain);
  const std::string name = error.get_name();
  if (name == "CallForHelp" || name == "CallForAllHelp") {
    return ParserExit{help_text(*chain.back(), path), "", 0};
  }
  if (name == "CallForVersion") return ParserExit{std::string(error.what()) + "\n", "", 0};
  if (const std::optional<std::string> flag = flag_given_a_value(chain, error)) {
    return usage_error(chain, *flag + " takes no value", "");
  }

  // An argument that no command takes: CLI11 keeps it in the remaining list, and when the
  // command still lacks a required subcommand it reports that instead of the argument.
  const CLI::App& failing = *chain.back();
  const std::vector<std::string> extras = failing.remaining(false);
  if (!extras.empty()) {
    std::string message = extras.size() == 1 ? "The following argument was not expected: "
                                             : "The following arguments were not expected: ";
    for (std::size_t i = 0; i < extras.size(); ++i) message += (i ? " " : "") + extras[i];
    return usage_error(chain, message, suggestions(failing, extras));
  }
  return usage_error(chain, error.what(), "");
}

// [impl->REQ-CLI-HELP]
// Carries out `help [COMMAND]...` found below `owner` (the top level or `change`).
ParserExit run_help_command(const std::vector<const CLI::App*>& owner_chain,
                            const CLI::App& help_command) {
  std::vector<const CLI::App*> chain = owner_chain;
  for (const std::string& name : option_values(help_command, "COMMAND")) {
    const CLI::App* current = chain.back();
    const CLI::App* next = nullptr;
    for (const CLI::App* sub : current->get_subcommands([](const CLI::App*) { return true; })) {
      if (sub->get_name() == name) next = sub;
    }
    if (next == nullptr) {
      return usage_error(chain, "unrecognized subcommand '" + name + "'",
                         suggestions(*current, {name}));
    }
    chain.push_back(next);
  }
  return ParserExit{help_text(*chain.back(), command_path(chain)), "", 0};
}

// The long names of the options that take a value, in every command of the tree.
void collect_value_option_names(const CLI::App& app, std::vector<std::string>& names) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_items_expected_max() == 0) continue;
    for (const std::string& name : option->get_lnames()) names.push_back(name);
  }
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    collect_value_option_names(*sub, names);
  }
}

// The arguments as CLI11 is given them: `--option=` of an option that takes a value gets the
// mark of the empty value after its '=', so that CLI11 keeps the empty text as the value
// instead of taking the next argument.
std::vector<std::string> mark_empty_values(const CLI::App& app,
                                           const std::vector<std::string>& args) {
  std::vector<std::string> names;
  collect_value_option_names(app, names);
  std::vector<std::string> marked = args;
  for (std::string& arg : marked) {
    if (arg.size() < 4 || !arg.starts_with("--") || !arg.ends_with('=')) continue;
    const std::string_view name = std::string_view(arg).substr(2, arg.size() - 3);
    if (std::find(names.begin(), names.end(), name) != names.end()) arg += k_empty_value_mark;
  }
  return marked;
}

// What the parser shows, with the marks of empty values removed from the arguments it names.
ParserExit shown(ParserExit exit) {
  exit.out = without_empty_value_mark(std::move(exit.out));
  exit.err = without_empty_value_mark(std::move(exit.err));
  return exit;
}

}  // namespace

// A single-valued option: giving it twice is a usage error.
CLI::Option* add_single(CLI::App& app, const std::string& name, const std::string& value_name,
                        std::string_view help) {
  return app.add_option(name)
      ->description(std::string(help))
      ->type_name(value_name)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// A repeatable option: a single-valued one whose every occurrence adds its value to the list.
CLI::Option* add_repeatable(CLI::App& app, const std::string& name, const std::string& value_name,
                            std::string_view help) {
  return add_single(app, name, value_name, help)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// A flag: false when absent; giving it twice is a usage error.
void add_json_flag(CLI::App& app) {
  // A flag takes no value: "--json=false" must not pass for "--json".
  app.add_flag("--json")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->disable_flag_override();
}

void add_scope_options(CLI::App& app) {
  add_repeatable(app, "--group", "NAME", k_scope_group_help);
  add_repeatable(app, "--ids", "IDS", k_scope_ids_help);
}

void add_list_scope_options(CLI::App& app, const ListScopeHelp& help) {
  add_repeatable(app, "--missing", "STAGE", help.missing);
  add_repeatable(app, "--type", "TYPE", help.type);
  add_scope_options(app);
}

List read_list_scope(const CLI::App& command) {
  return List{option_values(command, "--missing"), option_values(command, "--type"),
              option_values(command, "--group"), comma_split_values(command, "--ids"), false};
}

// `help [COMMAND]...`: the help of the named command, printed on standard output.
void add_help_command(CLI::App& app) {
  CLI::App* help = app.add_subcommand(std::string(k_help_command),
                                      "Print this message or the help of the given subcommand(s)");
  help->add_option("COMMAND")
      ->type_name("")
      ->expected(0, CLI::detail::expected_max_vector_size)
      ->allow_extra_args()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The values of a repeatable option or positional, empty when it was not given (CLI11
// would give one empty text then).
std::vector<std::string> option_values(const CLI::App& command, const std::string& name) {
  const CLI::Option* option = command.get_option(name);
  if (option->count() == 0) return {};
  std::vector<std::string> values = option->as<std::vector<std::string>>();
  for (std::string& value : values) value = without_empty_value_mark(std::move(value));
  return values;
}

// The value of a single-valued option or positional.
std::string single_value(const CLI::App& command, const std::string& name) {
  return without_empty_value_mark(command.get_option(name)->as<std::string>());
}

// The values of --ids: each occurrence split at every comma, empty pieces kept (CLI11's own
// delimiter would drop them, and an empty id must reach the run step to be refused).
std::vector<std::string> comma_split_values(const CLI::App& command, const std::string& name) {
  std::vector<std::string> values;
  for (const std::string& value : option_values(command, name)) {
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = value.find(',', start);
      values.push_back(value.substr(start, comma == std::string::npos ? comma : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return values;
}

bool flag_value(const CLI::App& command, const std::string& name) {
  return command.get_option(name)->count() > 0;
}

std::optional<std::string> optional_value(const CLI::App& command, const std::string& name) {
  const CLI::Option* option = command.get_option(name);
  if (option->count() == 0) return std::nullopt;
  return single_value(command, name);
}

std::unique_ptr<CLI::App> build_cli_definition() {
  auto app = std::make_unique<CLI::App>("", "quillspan");
  define_cli(*app);
  return app;
}

// [impl->REQ-CLI-VERSION]
CLI::App& define_cli(CLI::App& app) {
  define_commands(app);
  app.require_subcommand(1);
  // A flag takes no value: "--version=x" is a usage error that names the flag.
  app.set_version_flag("-V,--version", "quillspan " + std::string(k_version))
      ->disable_flag_override();
  app.description("Trace requirements via [stage->REQ-ID] tags");
  add_help_command(app);
  return app;
}

CLI::App& define_commands(CLI::App& app) {
  CLI::App* list = app.add_subcommand("list");
  add_list_scope_options(*list);
  add_json_flag(*list);

  CLI::App* trace = app.add_subcommand("trace");
  trace->add_option("ID")->type_name("")->required()->expected(1);
  add_json_flag(*trace);

  CLI::App* check = app.add_subcommand("check");
  add_json_flag(*check);
  add_repeatable(*check, "--type", "TYPE");
  add_scope_options(*check);
  add_single(*check, "--fail-on", "LEVEL", k_fail_on_help)->default_str("must");

  for (const char* name : {"lint", "review"}) {
    CLI::App* command = app.add_subcommand(name);
    add_json_flag(*command);
    add_single(*command, "--changed-since", "REF");
  }

  CLI::App* change = app.add_subcommand("change");
  define_change_command(*change);
  change->require_subcommand(1);
  add_help_command(*change);
  return app;
}

CLI::App& define_change_command(CLI::App& change) {
  CLI::App* compile = change.add_subcommand(
      "compile", "Compile declared requirement ids into a Change Contract (SPEC-CHANGE.md)");
  compile->add_option("REQ-ID")
      ->type_name("")
      ->required()
      ->expected(1, CLI::detail::expected_max_vector_size)
      ->allow_extra_args()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  add_json_flag(*compile);
  return change;
}

ChangeCommand read_change_command(const CLI::App& change) {
  const CLI::App* compile = change.get_subcommand("compile");
  check(compile->parsed(), "change subcommand chosen");
  return Compile{option_values(*compile, "REQ-ID"), flag_value(*compile, "--json")};
}

CliCommand read_command(const CLI::App& command) {
  const std::string& name = command.get_name();
  if (name == "list") {
    List list = read_list_scope(command);
    list.json = flag_value(command, "--json");
    return list;
  }
  if (name == "trace") {
    return Trace{single_value(command, "ID"), flag_value(command, "--json")};
  }
  if (name == "check") {
    return Check{flag_value(command, "--json"), option_values(command, "--type"),
                 option_values(command, "--group"), comma_split_values(command, "--ids"),
                 single_value(command, "--fail-on")};
  }
  if (name == "lint") {
    return Lint{flag_value(command, "--json"), optional_value(command, "--changed-since")};
  }
  if (name == "review") {
    return Review{flag_value(command, "--json"), optional_value(command, "--changed-since")};
  }
  check(name == "change", "known command chosen");
  return Change{read_change_command(command)};
}

Cli read_cli(const CLI::App& app) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  check(chosen.size() == 1, "one command chosen");
  return Cli{read_command(*chosen.front())};
}

std::optional<ParserExit> parse_commands(CLI::App& app, const std::vector<std::string>& args) {
  // A command that needs a subcommand and got no argument at all shows its help, as an
  // error: the user did not ask for it.
  if (args.empty()) return ParserExit{"", help_text(app, app.get_name()), k_usage_status};

  // CLI11 takes the arguments in reverse order.
  const std::vector<std::string> marked = mark_empty_values(app, args);
  std::vector<std::string> reversed(marked.rbegin(), marked.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    return shown(parser_exit(app, error));
  }

  const std::vector<const CLI::App*> chain = chosen_chain(app);
  for (std::size_t i = 1; i < chain.size(); ++i) {
    if (chain[i]->get_name() == k_help_command) {
      return shown(run_help_command({chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(i)},
                                    *chain[i]));
    }
  }
  return std::nullopt;
}

std::variant<Cli, ParserExit> parse_command_line(const std::vector<std::string>& args) {
  std::unique_ptr<CLI::App> app = build_cli_definition();
  if (args.size() == 1 && args.front() == "change") {
    return ParserExit{"", help_text(*app->get_subcommand("change"), "quillspan change"),
                      k_usage_status};
  }
  if (std::optional<ParserExit> exit = parse_commands(*app, args)) return std::move(*exit);
  return read_cli(*app);
}

}  // namespace quillspan
