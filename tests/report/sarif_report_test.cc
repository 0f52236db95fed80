// The SARIF log of hand-built report documents: its exact layout, the rules of the codes in
// use, levels, messages, percent-encoded URIs from the top of the work tree, the fingerprints
// that tell findings apart whatever their lines, the invocation, and stable bytes.
#include "report/sarif_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "report_findings.h"

namespace quillspan {
namespace {

using Json = nlohmann::json;

ReportDocument document_with(std::vector<ReportFinding> findings, std::string top_prefix = "") {
  ReportDocument document;
  document.tool_version = "0.4.0";
  document.arguments = {"sarif"};
  document.findings = std::move(findings);
  document.top_prefix = std::move(top_prefix);
  return document;
}

Json parse_sarif(const ReportDocument& document) {
  const std::string text = render_sarif_report(document);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  return Json::parse(text);
}

TEST(RenderSarifReport, EmptyDocumentIsOneRunWithoutRulesOrResults) {
  const std::string expected = R"({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "version": "2.1.0",
  "runs": [
    {
      "tool": {
        "driver": {
          "name": "quillspan",
          "version": "0.4.0",
          "rules": []
        }
      },
      "invocations": [
        {
          "commandLine": "quillspan-report sarif",
          "arguments": [
            "sarif"
          ],
          "executionSuccessful": true
        }
      ],
      "results": []
    }
  ]
}
)";
  EXPECT_EQ(render_sarif_report(document_with({})), expected);
}

// [unit->REQ-REPORT-SARIF]
TEST(RenderSarifReport, WritesOneResultWithItsRuleAndLocation) {
  const ReportDocument document = document_with(
      {report_finding(finding_code::parse_error, Priority::must, std::nullopt, "src/a b.rs", 3,
                      "Tag-shaped token does not match [stage->REQ-ID]")},
      "sub/");
  const std::string text = render_sarif_report(document);
  // The rule's texts are long prose; the layout around them is what this case pins.
  const Json rule = Json::parse(text)["runs"][0]["tool"]["driver"]["rules"][0];
  const std::string expected_start = R"({
  "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
  "version": "2.1.0",
  "runs": [
    {
      "tool": {
        "driver": {
          "name": "quillspan",
          "version": "0.4.0",
          "rules": [
            {
              "id": "parse_error",
              "shortDescription": {
                "text": ")";
  const std::string expected_end = R"("
              }
            }
          ]
        }
      },
      "invocations": [
        {
          "commandLine": "quillspan-report sarif",
          "arguments": [
            "sarif"
          ],
          "executionSuccessful": true
        }
      ],
      "results": [
        {
          "ruleId": "parse_error",
          "level": "error",
          "message": {
            "text": "Tag-shaped token does not match [stage->REQ-ID]"
          },
          "locations": [
            {
              "physicalLocation": {
                "artifactLocation": {
                  "uri": "sub/src/a%20b.rs",
                  "uriBaseId": "%SRCROOT%"
                },
                "region": {
                  "startLine": 3
                }
              }
            }
          ],
          "partialFingerprints": {
            "quillspan/v1": "0857a6191ae39130"
          }
        }
      ]
    }
  ]
}
)";
  ASSERT_GE(text.size(), expected_start.size() + expected_end.size());
  EXPECT_EQ(text.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(text.substr(text.size() - expected_end.size()), expected_end);
  EXPECT_EQ(rule.size(), 4U) << rule.dump();
}

// Every code has a rule with the three texts a code host shows; a run lists the rules of the
// codes its results use, each once, in the byte order of the codes whatever the order of the
// results.
TEST(RenderSarifReport, DescribesEveryUsedCodeOnceInFixedOrder) {
  struct Case {
    std::string name;
    std::vector<std::string_view> codes;  // of the findings, in document order
    std::vector<std::string> rule_ids;
  };
  const std::vector<Case> cases = {
      {"all six",
       {finding_code::misplaced_tag, finding_code::missing_stage, finding_code::parse_error,
        finding_code::requirement_quality, finding_code::scan_error, finding_code::undeclared_id},
       {"misplaced_tag", "missing_stage", "parse_error", "requirement_quality", "scan_error",
        "undeclared_id"}},
      {"repeated and out of order",
       {finding_code::undeclared_id, finding_code::missing_stage, finding_code::undeclared_id,
        finding_code::missing_stage},
       {"missing_stage", "undeclared_id"}},
      {"one", {finding_code::scan_error}, {"scan_error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReportFinding> findings;
    for (const std::string_view code : c.codes) {
      findings.push_back(report_finding(code, Priority::must, std::nullopt, "a.rs", 1, "m"));
    }
    const Json sarif = parse_sarif(document_with(findings));
    const Json& rules = sarif["runs"][0]["tool"]["driver"]["rules"];
    std::vector<std::string> ids;
    for (const Json& rule : rules) {
      ids.push_back(rule["id"]);
      SCOPED_TRACE(ids.back());
      for (const char* key : {"shortDescription", "fullDescription", "help"}) {
        const std::string text = rule[key]["text"];
        EXPECT_GT(text.size(), 20U) << key;
        EXPECT_EQ(text.back(), '.') << key;
      }
      EXPECT_NE(rule["shortDescription"]["text"], rule["fullDescription"]["text"]);
    }
    EXPECT_EQ(ids, c.rule_ids);
    const Json& results = sarif["runs"][0]["results"];
    ASSERT_EQ(results.size(), c.codes.size());
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(results[i]["ruleId"], std::string(c.codes[i])) << i;
    }
  }
}

// The level follows the finding's severity, and the message leads with the requirement id
// when the finding names one.
TEST(RenderSarifReport, LevelFromSeverityAndMessageWithRequirementId) {
  struct Case {
    Priority severity;
    std::optional<std::string> id;
    std::string level;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Priority::must, "REQ-AUTH-1", "error",
       "REQ-AUTH-1: Requirement is missing implementation evidence"},
      {Priority::should, "REQ-AUTH-2", "warning",
       "REQ-AUTH-2: Requirement is missing implementation evidence"},
      {Priority::could, "REQ-X", "note", "REQ-X: Requirement is missing implementation evidence"},
      {Priority::must, std::nullopt, "error", "Requirement is missing implementation evidence"},
  };
  std::vector<ReportFinding> findings;
  for (const Case& c : cases) {
    findings.push_back(report_finding(finding_code::missing_stage, c.severity, c.id,
                                      "quillspan.toml", 2,
                                      "Requirement is missing implementation evidence"));
  }
  const Json results = parse_sarif(document_with(findings))["runs"][0]["results"];
  ASSERT_EQ(results.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].message);
    EXPECT_EQ(results[i]["level"], cases[i].level);
    EXPECT_EQ(results[i]["message"], Json({{"text", cases[i].message}}));
  }
}

// The URI is the path from the top of the work tree, percent-encoded as one relative
// reference; requirement findings point at quillspan.toml there.
TEST(RenderSarifReport, LocationIsEncodedPathFromTopOfWorkTree) {
  struct Case {
    std::string top_prefix;
    std::string path;
    std::uint64_t line;
    std::string uri;
  };
  const std::vector<Case> cases = {
      {"", "src/auth.rs", 42, "src/auth.rs"},
      {"", "docs/my notes.md", 1, "docs/my%20notes.md"},
      {"", "src/#1.py", 7, "src/%231.py"},
      {"", "src/100%.rs", 2, "src/100%25.rs"},
      {"", "src/caf\xC3\xA9.rs", 3, "src/caf%C3%A9.rs"},
      {"", "a?b[1].ts", 4, "a%3Fb%5B1%5D.ts"},
      {"", "quillspan.toml", 12, "quillspan.toml"},
      {"svc/", "quillspan.toml", 5, "svc/quillspan.toml"},
      {"svc/", "src/a.rs", 9, "svc/src/a.rs"},
      {"my svc/caf\xC3\xA9/", "x #%.md", 1, "my%20svc/caf%C3%A9/x%20%23%25.md"},
  };
  for (const Case& c : cases) {
    const ReportDocument single =
        document_with({report_finding(finding_code::undeclared_id, Priority::must, "REQ-A", c.path,
                                      c.line, "Tag references an ID not declared in the manifest")},
                      c.top_prefix);
    SCOPED_TRACE(c.top_prefix + c.path);
    const Json location = parse_sarif(single)["runs"][0]["results"][0]["locations"];
    const Json expected = Json::parse(R"([{"physicalLocation": {
        "artifactLocation": {"uri": ")" +
                                      c.uri + R"(", "uriBaseId": "%SRCROOT%"},
        "region": {"startLine": )" + std::to_string(c.line) +
                                      "}}}]");
    EXPECT_EQ(location, expected);
  }
}

TEST(RenderSarifReport, SameDocumentGivesSameBytes) {
  ReportDocument document = document_with(
      {report_finding(finding_code::misplaced_tag, Priority::should, "REQ-B", "src/b.rs", 8,
                      "unit tag is not attached"),
       report_finding(finding_code::missing_stage, Priority::must, "REQ-A", "quillspan.toml", 4,
                      "Requirement is missing unit test evidence"),
       report_finding(finding_code::requirement_quality, Priority::could, "REQ-A", "quillspan.toml",
                      5, "title is 2 word(s); want 3..=25")},
      "svc/");
  const std::string first = render_sarif_report(document);
  EXPECT_EQ(render_sarif_report(document), first);
  EXPECT_EQ(first.find("/work"), std::string::npos);
  // Text that is not valid UTF-8 (a system message naming an odd path) still gives valid JSON.
  document.findings.push_back(report_finding(finding_code::scan_error, Priority::must, std::nullopt,
                                             "bad\xFF.rs", 1, "cannot read \xFF"));
  const Json sarif = parse_sarif(document);
  const Json& last = sarif["runs"][0]["results"][3];
  EXPECT_EQ(last["message"]["text"], "cannot read \xEF\xBF\xBD");
  EXPECT_EQ(last["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "svc/bad%FF.rs");
}

// A finding's fingerprint is built from what it is about (code, requirement, stage, criterion,
// path from the top, the symbol its tag attaches to), never from its line or message; findings
// that agree on all of that are told apart by their order.
// [unit->REQ-REPORT-SARIF]
TEST(RenderSarifReport, FingerprintsTellFindingsApartAndIgnoreLines) {
  const auto missing = [](const std::string& stage, std::uint64_t line) {
    ReportFinding entry = report_finding(finding_code::missing_stage, Priority::must, "REQ-A",
                                         "quillspan.toml", line, "missing " + stage);
    entry.finding.stage = stage;
    return entry;
  };
  const auto title = [](const std::string& criterion, std::uint64_t line) {
    ReportFinding entry = report_finding(finding_code::requirement_quality, Priority::must, "REQ-A",
                                         "quillspan.toml", line, criterion);
    entry.finding.criterion = criterion;
    return entry;
  };
  const auto undeclared = [](std::uint64_t line, std::optional<std::string> symbol) {
    ReportFinding entry = report_finding(finding_code::undeclared_id, Priority::must, "REQ-X",
                                         "src/a.rs", line, "Tag references an ID not declared");
    entry.symbol = std::move(symbol);
    return entry;
  };
  const auto fingerprints = [](const ReportDocument& document) {
    std::vector<std::string> values;
    const Json sarif = parse_sarif(document);
    for (const Json& result : sarif["runs"][0]["results"]) {
      EXPECT_EQ(result["partialFingerprints"].size(), 1U);
      const std::string value = result["partialFingerprints"]["quillspan/v1"];
      EXPECT_EQ(value.size(), 16U);
      EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos) << value;
      values.push_back(value);
    }
    return values;
  };

  const std::vector<ReportFinding> findings = {
      missing("doc", 7),           missing("impl", 7),
      missing("unit", 7),          title("length", 8),
      title("tbd-todo", 8),        undeclared(3, std::nullopt),
      undeclared(9, std::nullopt), undeclared(12, "Account::lock")};
  const std::vector<std::string> before = fingerprints(document_with(findings));
  ASSERT_EQ(before.size(), findings.size());
  EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), before.size());

  // Lines moved and messages reworded: the same fingerprints.
  std::vector<ReportFinding> moved = findings;
  for (ReportFinding& entry : moved) {
    entry.location.line += 40;
    entry.finding.message += " (reworded)";
  }
  EXPECT_EQ(fingerprints(document_with(moved)), before);

  // Each part of the identity counts: another stage, criterion, requirement, path, symbol or
  // place of the manifest gives another fingerprint.
  struct Case {
    std::string name;
    ReportFinding changed;
    std::size_t index;  // of the finding it stands for
    std::string top_prefix;
  };
  ReportFinding other_id = missing("doc", 7);
  other_id.finding.requirement_id = "REQ-B";
  ReportFinding other_path = undeclared(3, std::nullopt);
  other_path.location.path = "src/b.rs";
  ReportFinding other_code = undeclared(3, std::nullopt);
  other_code.finding.code = finding_code::parse_error;
  const std::vector<Case> cases = {
      {"stage", missing("int", 7), 0, ""},
      {"criterion", title("contains-and", 8), 3, ""},
      {"requirement", other_id, 0, ""},
      {"path", other_path, 5, ""},
      {"code", other_code, 5, ""},
      {"symbol", undeclared(12, "Account::unlock"), 7, ""},
      {"top prefix", missing("doc", 7), 0, "svc/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReportFinding> changed = findings;
    changed[c.index] = c.changed;
    const std::vector<std::string> after = fingerprints(document_with(changed, c.top_prefix));
    EXPECT_NE(after[c.index], before[c.index]);
  }
}

// Each file that placement left without a judgement is a note of the invocation, not a result:
// it points at the whole file as the results point at theirs and says why. The results, their
// fingerprints and the rules are those of the same document without such files, and a
// document without them has no notifications at all.
// [unit->REQ-REPORT-SARIF]
TEST(RenderSarifReport, UnjudgedFilesAreNotificationsOfTheInvocation) {
  ReportDocument plain = document_with(
      {report_finding(finding_code::misplaced_tag, Priority::should, "REQ-B", "src/b.rs", 8,
                      "unit tag is not attached"),
       report_finding(finding_code::missing_stage, Priority::must, "REQ-A", "quillspan.toml", 4,
                      "Requirement is missing unit test evidence")},
      "svc/");
  ReportDocument with_unjudged = plain;
  with_unjudged.unjudged = {{"CMakeLists.txt", NoIndexReason::parse_errors},
                            {"spec/lock #1.tla", NoIndexReason::no_grammar},
                            {"web/huge.js", NoIndexReason::past_limits}};
  const std::string text = render_sarif_report(with_unjudged);

  // In this order, each with these keys in this order.
  const nlohmann::ordered_json log = nlohmann::ordered_json::parse(text);
  const nlohmann::ordered_json& notes =
      log.at("runs").at(0).at("invocations").at(0).at("toolExecutionNotifications");
  const auto note = [](const std::string& reason, const std::string& uri) {
    return R"({"level":"note","message":{"text":"The tags of this file were not placement-judged: )" +
           reason + R"(."},"locations":[{"physicalLocation":{"artifactLocation":{"uri":")" + uri +
           R"(","uriBaseId":"%SRCROOT%"}}}]})";
  };
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_EQ(notes[0].dump(), note("the parse recovered from errors", "svc/CMakeLists.txt"));
  EXPECT_EQ(notes[1].dump(), note("no grammar for its language", "svc/spec/lock%20%231.tla"));
  EXPECT_EQ(notes[2].dump(), note("the parse went past its limits", "svc/web/huge.js"));

  // Everything else is as without them.
  const Json without = parse_sarif(plain);
  EXPECT_FALSE(without["runs"][0]["invocations"][0].contains("toolExecutionNotifications"));
  Json rest = Json::parse(text);
  rest["runs"][0]["invocations"][0].erase("toolExecutionNotifications");
  EXPECT_EQ(rest, without);
}

// The invocation records the arguments as given, and a command line that a POSIX shell reads
// back as the same arguments.
TEST(RenderSarifReport, InvocationRecordsTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::string command_line;
  };
  const std::vector<Case> cases = {
      {{"sarif", "--group", "auth", "--ids=REQ-A,REQ-B"},
       "quillspan-report sarif --group auth --ids=REQ-A,REQ-B"},
      {{"html", "--source-url", "https://h.example/{path}#L{line}"},
       "quillspan-report html --source-url 'https://h.example/{path}#L{line}'"},
      {{"sarif", "--type", "", "--group", "it's mine", "--ids", "REQ-\u00e9\n"},
       "quillspan-report sarif --type '' --group 'it'\\''s mine' --ids 'REQ-\u00e9\n'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    ReportDocument document = document_with({});
    document.arguments = c.arguments;
    const Json invocations = parse_sarif(document)["runs"][0]["invocations"];
    const Json expected = {{{"commandLine", c.command_line},
                            {"arguments", c.arguments},
                            {"executionSuccessful", true}}};
    EXPECT_EQ(invocations, expected);
  }
}

}  // namespace
}  // namespace quillspan
