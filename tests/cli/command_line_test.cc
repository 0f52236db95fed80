// The command line as the user meets it: the records a command line gives, and the texts,
// streams and statuses of help, version and usage errors.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillspan {
namespace {

using Args = std::vector<std::string>;

Cli parse_ok(const Args& args) {
  auto parsed = parse_command_line(args);
  if (auto* exit = std::get_if<ParserExit>(&parsed)) {
    ADD_FAILURE() << "parser ended the run: " << exit->err;
    return Cli{List{}};
  }
  return std::get<Cli>(parsed);
}

ParserExit parse_exit(const Args& args) {
  auto parsed = parse_command_line(args);
  if (!std::holds_alternative<ParserExit>(parsed)) {
    ADD_FAILURE() << "command line was accepted";
    return {};
  }
  return std::get<ParserExit>(parsed);
}

TEST(CommandLine, ListCollectsRepeatableOptionsInOrder) {
  const Cli cli =
      parse_ok({"list", "--ids", "REQ-A,REQ-B", "--missing", "doc", "--ids", "REQ-C", "--group",
                "core", "--group", "core", "--type", "API", "--missing", "impl", "--json"});
  const List& list = std::get<List>(cli.command);
  EXPECT_EQ(list.ids, (Args{"REQ-A", "REQ-B", "REQ-C"}));
  EXPECT_EQ(list.missing, (Args{"doc", "impl"}));
  EXPECT_EQ(list.group, (Args{"core", "core"}));
  EXPECT_EQ(list.req_type, (Args{"API"}));
  EXPECT_TRUE(list.json);
}

TEST(CommandLine, ValuesReachTheRecordsAsTyped) {
  const List list = std::get<List>(parse_ok({"list", "--type=api", "--missing", " doc"}).command);
  EXPECT_EQ(list.req_type, (Args{"api"}));
  EXPECT_EQ(list.missing, (Args{" doc"}));
  EXPECT_FALSE(list.json);

  const Trace trace = std::get<Trace>(parse_ok({"trace", "req-a"}).command);
  EXPECT_EQ(trace.id, "req-a");
  EXPECT_FALSE(trace.json);
}

TEST(CommandLine, CheckDefaultsFailOnToMustAndKeepsOtherTextsForTheRunStep) {
  const Check plain = std::get<Check>(parse_ok({"check"}).command);
  EXPECT_EQ(plain.fail_on, "must");
  EXPECT_TRUE(plain.ids.empty());
  const Check upper = std::get<Check>(
      parse_ok({"check", "--fail-on", "MUST", "--json", "--ids", "A,B", "--type", "X"}).command);
  EXPECT_EQ(upper.fail_on, "MUST");
  EXPECT_TRUE(upper.json);
  EXPECT_EQ(upper.ids, (Args{"A", "B"}));
  // Every comma splits, so empty pieces reach the run step (which refuses them).
  const Check empty_pieces =
      std::get<Check>(parse_ok({"check", "--ids", "A,,B", "--ids", "C,", "--ids", ""}).command);
  EXPECT_EQ(empty_pieces.ids, (Args{"A", "", "B", "C", "", ""}));
  EXPECT_EQ(upper.req_type, (Args{"X"}));
}

// `--option=` is the option with the empty text, and the argument after it stays an
// argument of its own; anything that is not a value keeps the '=' as typed.
TEST(CommandLine, EqualsSignWithNothingAfterItGivesTheEmptyValue) {
  const List list = std::get<List>(
      parse_ok({"list", "--missing=", "--json", "--type=", "--group=", "--ids="}).command);
  EXPECT_EQ(list.missing, (Args{""}));
  EXPECT_EQ(list.req_type, (Args{""}));
  EXPECT_EQ(list.group, (Args{""}));
  EXPECT_EQ(list.ids, (Args{""}));
  EXPECT_TRUE(list.json);

  const Check check =
      std::get<Check>(parse_ok({"check", "--fail-on=", "--ids=A,", "--ids="}).command);
  EXPECT_EQ(check.fail_on, "");
  EXPECT_EQ(check.ids, (Args{"A", "", ""}));
  EXPECT_FALSE(check.json);

  EXPECT_EQ(std::get<Lint>(parse_ok({"lint", "--changed-since="}).command).changed_since, "");
  EXPECT_EQ(
      std::get<Review>(parse_ok({"review", "--changed-since=", "--json"}).command).changed_since,
      "");
  // As a value or after "--" it is plain text.
  EXPECT_EQ(std::get<List>(parse_ok({"list", "--missing", "--ids="}).command).missing,
            (Args{"--ids="}));
  const Change change = std::get<Change>(parse_ok({"change", "compile", "--", "--ids="}).command);
  EXPECT_EQ(std::get<Compile>(change.command).ids, (Args{"--ids="}));
  EXPECT_EQ(std::get<Trace>(parse_ok({"trace", "--", "--type="}).command).id, "--type=");
}

TEST(CommandLine, ChangedSinceIsOptional) {
  EXPECT_FALSE(std::get<Lint>(parse_ok({"lint"}).command).changed_since.has_value());
  const Lint lint = std::get<Lint>(parse_ok({"lint", "--changed-since", "HEAD~1"}).command);
  EXPECT_EQ(lint.changed_since, "HEAD~1");
  const Review review =
      std::get<Review>(parse_ok({"review", "--json", "--changed-since=main"}).command);
  EXPECT_EQ(review.changed_since, "main");
  EXPECT_TRUE(review.json);
}

TEST(CommandLine, ChangeCompileKeepsEveryIdUnsplit) {
  const Change change =
      std::get<Change>(parse_ok({"change", "compile", "REQ-A", "REQ-A", "X,Y", "--json"}).command);
  const Compile compile = std::get<Compile>(change.command);
  EXPECT_EQ(compile.ids, (Args{"REQ-A", "REQ-A", "X,Y"}));
  EXPECT_TRUE(compile.json);
}

// [unit->REQ-CLI-USAGE]
TEST(CommandLine, UsageErrorsGoToStandardErrorWithStatus2) {
  const std::vector<Args> cases = {
      {"bogus"},
      {"list", "--bogus"},
      {"list", "extra"},
      {"list", "--missing", "doc", "impl"},
      {"list", "--json", "--json"},
      {"list", "--json=false"},
      {"list", "-V"},
      {"list", "--missing"},
      {"trace"},
      {"trace", "REQ-A", "REQ-B"},
      {"trace", "REQ-A", "--json", "--json"},
      {"check", "--fail-on", "must", "--fail-on", "could"},
      {"check", "--fail-on"},
      {"check", "--fail-on=must", "--fail-on="},
      {"list", "--json=false"},
      {"--version=false"},
      {"lint", "--changed-since", "a", "--changed-since", "b"},
      {"review", "--changed-since", "a", "--changed-since", "b"},
      {"review", "--json", "--json"},
      {"change", "compile"},
      {"change", "compile", "REQ-A", "--json", "--json"},
      {"change", "bogus"},
      {"change", "--json"},
      {"--json"},
      {"help", "bogus"},
      {"help", "change", "bogus"},
  };
  for (const Args& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    const ParserExit exit = parse_exit(args);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    EXPECT_TRUE(exit.err.starts_with("error: ")) << exit.err;
    EXPECT_NE(exit.err.find("Usage: quillspan"), std::string::npos) << exit.err;
  }
}

// The exact message of usage errors whose CLI11 text this program replaces or must keep
// free of the mark of the empty value.
TEST(CommandLine, UsageErrorMessages) {
  struct Case {
    Args args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"list", "--json=false"},
       "error: --json takes no value\n\nUsage: quillspan list [OPTIONS]\n"},
      {{"change", "compile", "A", "--json=yes"},
       "error: --json takes no value\n\nUsage: quillspan change compile [OPTIONS] REQ-ID...\n"},
      {{"--version=x"},
       "error: --version takes no value\n\nUsage: quillspan [OPTIONS] SUBCOMMAND\n"},
      {{"lint", "--type="},
       "error: The following argument was not expected: --type=\n\nUsage: quillspan lint "
       "[OPTIONS]\n"},
      {{"help", "--ids="},
       "error: The following argument was not expected: --ids=\n\nUsage: quillspan help "
       "[OPTIONS] [COMMAND...]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const ParserExit exit = parse_exit(c.args);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    EXPECT_TRUE(exit.err.starts_with(c.err)) << exit.err;
    EXPECT_EQ(exit.err.find('\0'), std::string::npos);
  }
}

TEST(CommandLine, UsageLineNamesTheFailingCommand) {
  EXPECT_NE(parse_exit({"change", "compile"}).err.find("Usage: quillspan change compile"),
            std::string::npos);
  EXPECT_NE(parse_exit({"list", "--bogus"}).err.find("Usage: quillspan list"), std::string::npos);
}

// [unit->REQ-CLI-SUGGEST]
TEST(CommandLine, MistypedNamesGetASuggestion) {
  struct Case {
    Args args;
    std::string tip;
  };
  const std::vector<Case> cases = {
      {{"lsit"}, "tip: a similar subcommand exists: 'list'"},
      {{"chek", "--json"}, "tip: a similar subcommand exists: 'check'"},
      {{"change", "compil", "REQ-A"}, "tip: a similar subcommand exists: 'compile'"},
      {{"list", "--jsno"}, "tip: a similar option exists: '--json'"},
      {{"check", "--fail-no=must"}, "tip: a similar option exists: '--fail-on'"},
      {{"help", "reveiw"}, "tip: a similar subcommand exists: 'review'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    const ParserExit exit = parse_exit(c.args);
    EXPECT_EQ(exit.status, 2);
    EXPECT_NE(exit.err.find(c.tip), std::string::npos) << exit.err;
  }
  EXPECT_EQ(parse_exit({"zzzzzz"}).err.find("tip:"), std::string::npos);
}

TEST(CommandLine, MissingCommandShowsTheHelpOnStandardError) {
  const ParserExit top = parse_exit({});
  EXPECT_EQ(top.status, 2);
  EXPECT_EQ(top.out, "");
  EXPECT_EQ(top.err, parse_exit({"--help"}).out);

  const ParserExit change = parse_exit({"change"});
  EXPECT_EQ(change.status, 2);
  EXPECT_EQ(change.out, "");
  EXPECT_EQ(change.err, parse_exit({"change", "--help"}).out);
}

// [unit->REQ-CLI-HELP]
TEST(CommandLine, HelpAskedForGoesToStandardOutputWithStatus0) {
  struct Case {
    Args args;
    std::string usage;
  };
  const std::vector<Case> cases = {
      {{"--help"}, "Usage: quillspan [OPTIONS] SUBCOMMAND"},
      {{"-h"}, "Usage: quillspan [OPTIONS] SUBCOMMAND"},
      {{"help"}, "Usage: quillspan [OPTIONS] SUBCOMMAND"},
      {{"list", "--help"}, "Usage: quillspan list [OPTIONS]"},
      {{"help", "list"}, "Usage: quillspan list [OPTIONS]"},
      {{"trace", "-h"}, "Usage: quillspan trace [OPTIONS] ID"},
      {{"change", "--help"}, "Usage: quillspan change [OPTIONS] SUBCOMMAND"},
      {{"change", "help"}, "Usage: quillspan change [OPTIONS] SUBCOMMAND"},
      {{"help", "change", "compile"}, "Usage: quillspan change compile [OPTIONS] REQ-ID"},
      {{"change", "help", "compile"}, "Usage: quillspan change compile [OPTIONS] REQ-ID"},
      {{"change", "compile", "--help"}, "Usage: quillspan change compile [OPTIONS] REQ-ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    const ParserExit exit = parse_exit(c.args);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.err, "");
    EXPECT_NE(exit.out.find(c.usage), std::string::npos) << exit.out;
  }
}

TEST(CommandLine, HelpShowsDescriptionsValueNamesHelpTextsAndTheFailOnDefault) {
  const std::string top = parse_exit({"--help"}).out;
  EXPECT_TRUE(top.starts_with("Trace requirements via [stage->REQ-ID] tags\n")) << top;
  for (const char* command : {"list", "trace", "check", "lint", "review", "change", "help"}) {
    EXPECT_NE(top.find(std::string("\n  ") + command), std::string::npos) << command;
  }
  const std::string list = parse_exit({"help", "list"}).out;
  for (const char* text :
       {"--missing STAGE", "--type TYPE", "--group NAME", "--ids IDS", "--json",
        "Scope to a manifest-declared [[groups]] entry. Repeatable; unioned\n",
        "Scope to specific requirement ids (comma-separated). Repeatable; unioned with --group"}) {
    EXPECT_NE(list.find(text), std::string::npos) << text;
  }
  const std::string check = parse_exit({"check", "--help"}).out;
  EXPECT_NE(check.find("--fail-on LEVEL=must"), std::string::npos) << check;
  EXPECT_NE(check.find("Lowest priority that fails check. Findings below this level still print "
                       "but do not change the exit code. Default: must"),
            std::string::npos);
  const std::string lint = parse_exit({"lint", "--help"}).out;
  EXPECT_NE(lint.find("--changed-since REF"), std::string::npos) << lint;
  const std::string compile = parse_exit({"change", "compile", "--help"}).out;
  EXPECT_TRUE(compile.starts_with(
      "Compile declared requirement ids into a Change Contract (SPEC-CHANGE.md)\n"))
      << compile;
}

// [unit->REQ-CLI-VERSION]
TEST(CommandLine, VersionOnlyAtTheTopLevel) {
  for (const Args& args : {Args{"-V"}, Args{"--version"}}) {
    const ParserExit exit = parse_exit(args);
    EXPECT_EQ(exit.out, "quillspan 0.4.0\n");
    EXPECT_EQ(exit.err, "");
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(parse_exit({"trace", "REQ-A", "--version"}).status, 2);
}

}  // namespace
}  // namespace quillspan
