// The command line as records: one record per command, holding the values exactly as the
// user typed them. The run step tests the values; the parser only collects them.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillspan {

// `list`: the coverage report, filtered by missing stage, type and scope.
struct List {
  std::vector<std::string> missing;   // --missing STAGE, repeatable
  std::vector<std::string> req_type;  // --type TYPE, repeatable
  std::vector<std::string> group;     // --group NAME, repeatable
  std::vector<std::string> ids;       // --ids IDS, repeatable, each split at commas
  bool json = false;
};

// `trace ID`: the detail of one requirement.
struct Trace {
  std::string id;
  bool json = false;
};

// `check`: the coverage report that fails by priority threshold.
struct Check {
  bool json = false;
  std::vector<std::string> req_type;  // --type TYPE
  std::vector<std::string> group;     // --group NAME
  std::vector<std::string> ids;       // --ids IDS, split at commas
  std::string fail_on = "must";       // --fail-on LEVEL
};

// `lint`: title checks and the requirement quality prompt.
struct Lint {
  bool json = false;
  std::optional<std::string> changed_since;  // --changed-since REF
};

// `review`: the tag placement prompt.
struct Review {
  bool json = false;
  std::optional<std::string> changed_since;  // --changed-since REF
};

// `change compile REQ-ID...`: the change contract of the named requirements.
struct Compile {
  std::vector<std::string> ids;  // one or more, never split
  bool json = false;
};

using ChangeCommand = std::variant<Compile>;

// `change`: a group of subcommands; `compile` is the only one.
struct Change {
  ChangeCommand command;
};

using CliCommand = std::variant<List, Trace, Check, Lint, Review, Change>;

// A parsed command line: the chosen command with its values.
struct Cli {
  CliCommand command;
};

}  // namespace quillspan
