// compile_change_contract on hand-built models: requested ids, obligations in stage order,
// related requirements, context files with every tag, and the findings kept and their order.

#include "change/contract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract_fixture.h"

namespace quillspan {
namespace {

using fixture::contract_model;
using fixture::file_evidence;
using fixture::make_finding;
using fixture::make_row;

// A signoff prints as its URL, which is dereferenced, so any evidence reporting is_signoff() must
// carry one. All other evidence prints as path:line, for example src/a.rs:10.
std::string evidence_text(const Evidence& evidence) {
  return evidence.is_signoff() ? *evidence.url
                               : evidence.path + ":" + std::to_string(evidence.line);
}

// Every field of a contract, one record per line, so a test compares the whole of it.
std::string describe(const ChangeContract& contract) {
  std::string out;
  // Every section is written in the contract's own vector order, so a test comparing this string
  // also pins the order compile_change_contract produced.
  for (const TraceRow& target : contract.targets) out += "target " + target.id + "\n";
  for (const Obligation& obligation : contract.obligations) {
    // Evidence follows in stored order on the same line, as in 'obligation REQ-A impl satisfied
    // src/a.rs:10 src/a.rs:20'.
    out += "obligation " + obligation.requirement_id + " " + obligation.stage +
           (obligation.satisfied ? " satisfied" : " unsatisfied");
    for (const Evidence& evidence : obligation.evidence) out += " " + evidence_text(evidence);
    out += "\n";
  }
  for (const RelatedRequirement& related : contract.related) {
    // An absent title prints as (none), which keeps a missing title apart from a present one in
    // the text.
    out += "related " + related.id + " title=" + related.title.value_or("(none)");
    for (const std::string& path : related.shared_files) out += " " + path;
    out += "\n";
  }
  for (const ContextFile& file : contract.context_files) {
    // Only whether a resolution exists is shown, not what it holds; the file's tags follow,
    // indented two spaces.
    out += "file " + file.path + (file.resolution.has_value() ? " resolved" : "") + "\n";
    for (const TagAnnotation& tag : file.tags) {
      out += "  " + std::to_string(tag.line) + " " + tag.requirement_id + " " + tag.stage +
             (tag.enclosing_symbol.has_value() ? " in " + *tag.enclosing_symbol : "") + "\n";
    }
  }
  for (const Finding& finding : contract.findings) {
    // Each absent optional prints as '-', so 'finding parse_error - - a.md:9' is a finding with a
    // path and a line but no id or stage.
    out += "finding " + std::string(finding.code) + " " + finding.requirement_id.value_or("-") +
           " " + finding.stage.value_or("-") + " " + finding.path.value_or("-") + ":" +
           (finding.line.has_value() ? std::to_string(*finding.line) : "-") + "\n";
  }
  return out;
}

// [unit->REQ-CHANGE-COMPILE]
TEST(CompileChangeContract, OneTargetWithAllParts) {
  const TraceModel model = contract_model();
  // REQ-A is requested twice, yet the output has one target and one set of obligations, so
  // duplicate ids collapse.
  const auto contract = compile_change_contract(model, {"REQ-A", "REQ-A"});
  ASSERT_TRUE(contract.has_value()) << contract.error();
  // Obligations follow the stage order (perf last, as a custom stage), not the manifest's;
  // the signoff satisfies perf and adds no file; REQ-C shares only that URL and is not
  // related; REQ-D is related through a tag on another line of docs/a.md; the tags of
  // line 20 order by id, then stage order (unit before int); the misplaced_tag, the
  // requirement_quality and REQ-C's missing_stage are left out; the undeclared ids order by
  // path, REQ-Z before REQ-Y.
  EXPECT_EQ(describe(contract.value()),
            "target REQ-A\n"
            "obligation REQ-A doc satisfied docs/a.md:3\n"
            "obligation REQ-A impl satisfied src/a.rs:10 src/a.rs:20\n"
            "obligation REQ-A unit unsatisfied\n"
            "obligation REQ-A perf satisfied https://perf.example/a\n"
            "related REQ-B title=(none) src/a.rs\n"
            "related REQ-D title=Delta docs/a.md\n"
            "file docs/a.md\n"
            "  1 REQ-D doc\n"
            "  3 REQ-A doc\n"
            "file src/a.rs\n"
            "  10 REQ-A impl\n"
            "  20 REQ-A impl\n"
            "  20 REQ-A int\n"
            "  20 REQ-B impl\n"
            "  20 REQ-B unit\n"
            "  20 REQ-B int\n"
            "finding missing_stage REQ-A unit -:-\n"
            "finding parse_error - - a.md:9\n"
            "finding parse_error - - x.md:3\n"
            "finding parse_error - - x.md:10\n"
            "finding scan_error - - unrelated/y.rs:-\n"
            "finding undeclared_id REQ-Z - src/a.rs:7\n"
            "finding undeclared_id REQ-Y - src/z.rs:1\n");
  // The contract owns copies: the targets carry the row's title and stage map.
  EXPECT_EQ(contract.value().targets[0].title, "Alpha");
  // The map has five entries against the four obligations above: the target keeps the whole map,
  // while obligations come only from required stages.
  EXPECT_EQ(contract.value().targets[0].stages.size(), 5u);
}

TEST(CompileChangeContract, TargetsNeverRelatedToEachOther) {
  // The ids are requested in reverse, but the targets come out REQ-A then REQ-B, so targets are
  // ordered by id and not by request.
  const auto contract = compile_change_contract(contract_model(), {"REQ-B", "REQ-A"});
  ASSERT_TRUE(contract.has_value()) << contract.error();
  const std::string text = describe(contract.value());
  // Only the text before the first 'file ' line is compared. REQ-B no longer shows as related
  // because it is itself a target, while REQ-D still does.
  EXPECT_EQ(text.substr(0, text.find("file ")),
            "target REQ-A\n"
            "target REQ-B\n"
            "obligation REQ-A doc satisfied docs/a.md:3\n"
            "obligation REQ-A impl satisfied src/a.rs:10 src/a.rs:20\n"
            "obligation REQ-A unit unsatisfied\n"
            "obligation REQ-A perf satisfied https://perf.example/a\n"
            "obligation REQ-B impl satisfied src/a.rs:20\n"
            "related REQ-D title=Delta docs/a.md\n");
  // tests/b.rs carries REQ-B's unit tag and is listed, so each target adds its own files to the
  // context.
  EXPECT_NE(text.find("file tests/b.rs\n  5 REQ-B unit\n"), std::string::npos);
}

TEST(CompileChangeContract, TargetWithoutRequiredStagesStillContributesFiles) {
  // REQ-E has no required stages, so it has no obligations and no missing_stage finding, yet its
  // tag still brings src/e.rs into the context.
  const auto contract = compile_change_contract(contract_model(), {"REQ-E"});
  ASSERT_TRUE(contract.has_value()) << contract.error();
  // The scan, parse and undeclared_id findings match the first test's exactly, because they are
  // kept whatever the targets are.
  EXPECT_EQ(describe(contract.value()),
            "target REQ-E\n"
            "file src/e.rs\n"
            "  4 REQ-E impl\n"
            "finding parse_error - - a.md:9\n"
            "finding parse_error - - x.md:3\n"
            "finding parse_error - - x.md:10\n"
            "finding scan_error - - unrelated/y.rs:-\n"
            "finding undeclared_id REQ-Z - src/a.rs:7\n"
            "finding undeclared_id REQ-Y - src/z.rs:1\n");
}

TEST(CompileChangeContract, SignoffOnlyStageAddsNoTargetFile) {
  const auto contract = compile_change_contract(contract_model(), {"REQ-C"});
  ASSERT_TRUE(contract.has_value()) << contract.error();
  const ChangeContract& value = contract.value();
  EXPECT_TRUE(value.related.empty());  // REQ-A shares the URL, which is no file
  // The signoff names no file, so no context file is listed.
  EXPECT_TRUE(value.context_files.empty());
  ASSERT_EQ(value.obligations.size(), 1u);
  // The single required stage is unsatisfied, and that raises a missing_stage finding for REQ-C.
  // It sorts first because findings order by code and missing_stage precedes parse_error.
  EXPECT_EQ(value.obligations[0].stage, "doc");
  EXPECT_FALSE(value.obligations[0].satisfied);
  ASSERT_FALSE(value.findings.empty());
  EXPECT_EQ(value.findings[0].code, finding_code::missing_stage);
  EXPECT_EQ(value.findings[0].requirement_id, "REQ-C");
}

TEST(CompileChangeContract, UndeclaredIdsFailWithTheSmallest) {
  struct Case {
    std::vector<std::string> ids;
    std::string expected;
  };
  // Each case fails on the smallest undeclared id in byte order. REQ-AA comes before REQ-ZZ even
  // though it is listed second, and a declared id in the same request is no help.
  const std::vector<Case> cases = {
      {{"REQ-ZZ", "REQ-AA"}, "REQ-AA"},
      {{"REQ-A", "REQ-NOPE"}, "REQ-NOPE"},
      {{"req-a", "REQ-Q"}, "REQ-Q"},  // upper-case letters sort before lower-case ones
      {{"REQ-A "}, "REQ-A "},         // ids are taken exactly as written
  };
  const TraceModel model = contract_model();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto contract = compile_change_contract(model, c.ids);
    ASSERT_FALSE(contract.has_value());
    EXPECT_EQ(contract.error(), "change compile error: requirement '" + c.expected +
                                    "' is not declared in the manifest");
  }
}

TEST(CompileChangeContract, StageMissingFromTheReportOrderSortsLast) {
  TraceModel model;
  model.stages = {"doc", "impl"};
  // "audit" is in the row's map but not in the model's stage list.
  model.rows.push_back(make_row("REQ-A", {"audit", "impl", "doc"}, std::nullopt,
                                {{"audit", {file_evidence("a.rs", 1)}}}, {"audit", "doc", "impl"}));
  const auto contract = compile_change_contract(model, {"REQ-A"});
  ASSERT_TRUE(contract.has_value()) << contract.error();
  const std::vector<Obligation>& obligations = contract.value().obligations;
  ASSERT_EQ(obligations.size(), 3u);
  EXPECT_EQ(obligations[0].stage, "doc");
  EXPECT_EQ(obligations[1].stage, "impl");
  // audit is in no stage order, so it goes after doc and impl wherever it appears in the row.
  EXPECT_EQ(obligations[2].stage, "audit");
}

TEST(CompileChangeContractDeathTest, RequiredStageWithoutEntryIsAnInvariant) {
  TraceModel model;
  model.stages = {"doc", "impl", "unit", "int"};
  // The row requires doc, but its stage map has no doc entry. The compiler treats that as a broken
  // invariant and exits with code 101, printing 'required stage in map'.
  model.rows.push_back(make_row("REQ-A", {"impl"}, std::nullopt, {}, {"doc"}));
  // EXPECT_EXIT runs the call in a child process, and the (void) cast discards the unused result.
  EXPECT_EXIT((void)compile_change_contract(model, {"REQ-A"}), ::testing::ExitedWithCode(101),
              "required stage in map");
}

TEST(IsContractFinding, KeepsByCode) {
  const std::set<std::string> requested = {"REQ-A"};
  struct Case {
    std::string_view code;
    std::optional<std::string> requirement_id;
    bool kept;
  };
  // Scan errors, parse errors and undeclared ids are kept whatever their id. missing_stage is kept
  // only for a requested id and is dropped when the id is absent or belongs to another
  // requirement. misplaced_tag and requirement_quality are always dropped.
  const std::vector<Case> cases = {
      {finding_code::scan_error, std::nullopt, true},
      {finding_code::parse_error, std::nullopt, true},
      {finding_code::undeclared_id, "REQ-X", true},
      {finding_code::missing_stage, "REQ-A", true},
      {finding_code::missing_stage, "REQ-B", false},
      {finding_code::missing_stage, std::nullopt, false},
      {finding_code::misplaced_tag, "REQ-A", false},
      {finding_code::requirement_quality, "REQ-A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.requirement_id.value_or("-"));
    // Only code and requirement_id are set, so the decision rests on these two fields alone.
    Finding finding;
    finding.code = c.code;
    finding.requirement_id = c.requirement_id;
    EXPECT_EQ(is_contract_finding(requested, finding), c.kept);
  }
}

TEST(CompareContractFindings, OrdersByCodePathLineIdStage) {
  using fixture::FindingSpec;
  struct Case {
    std::string name;
    FindingSpec before;
    FindingSpec after;
  };
  const std::string_view ms = finding_code::missing_stage;
  const std::string_view pe = finding_code::parse_error;
  // The pairs pin the key order: code first, then path, then line, then requirement id, then
  // stage. An absent path sorts before a present one, a path before a longer path it prefixes, and
  // lines compare as numbers, so 9 precedes 10.
  const std::vector<Case> cases = {
      {"code first", {ms, "REQ-Z", "unit", "z", 9, ""}, {pe, "REQ-A", "doc", "a", 1, ""}},
      {"absent path first",
       {ms, "REQ-Z", std::nullopt, std::nullopt, std::nullopt, ""},
       {ms, "REQ-A", std::nullopt, "a", std::nullopt, ""}},
      {"path before id",
       {pe, "REQ-Z", std::nullopt, "a", 1, ""},
       {pe, "REQ-A", std::nullopt, "b", 1, ""}},
      {"path prefix first",
       {pe, std::nullopt, std::nullopt, "a", 1, ""},
       {pe, std::nullopt, std::nullopt, "a.rs", 1, ""}},
      {"line numeric",
       {pe, std::nullopt, std::nullopt, "a", 9, ""},
       {pe, std::nullopt, std::nullopt, "a", 10, ""}},
      {"line before id",
       {pe, "REQ-Z", std::nullopt, "a", 1, ""},
       {pe, "REQ-A", std::nullopt, "a", 2, ""}},
      {"id before stage",
       {ms, "REQ-A", "unit", std::nullopt, std::nullopt, ""},
       {ms, "REQ-B", "doc", std::nullopt, std::nullopt, ""}},
      {"stage last",
       {ms, "REQ-A", "doc", std::nullopt, std::nullopt, ""},
       {ms, "REQ-A", "impl", std::nullopt, std::nullopt, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finding a = make_finding(c.before);
    const Finding b = make_finding(c.after);
    // Checking both directions shows each pair is strictly ordered, not merely unequal.
    EXPECT_TRUE(compare_contract_findings(a, b));
    EXPECT_FALSE(compare_contract_findings(b, a));
  }
  const Finding same = make_finding({ms, "REQ-A", "doc", std::nullopt, std::nullopt, "x"});
  // A finding is not less than itself, as the strict weak ordering std::sort needs requires.
  EXPECT_FALSE(compare_contract_findings(same, same));
}

}  // namespace
}  // namespace quillspan
