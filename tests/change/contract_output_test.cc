// The change contract's text report and JSON document, byte for byte.

#include "change/contract_output.h"

#include <gtest/gtest.h>

#include <string>

#include "contract_fixture.h"

namespace quillspan {
namespace {

using fixture::contract_model;
using fixture::file_evidence;
using fixture::make_finding;
using fixture::make_row;
using fixture::url_evidence;

// Compiles a contract for `ids`, and when compilation fails records a non-fatal gtest failure and
// returns an empty ChangeContract, so the test goes on and its rendering check also fails.
// ASSERT_* could not be used here, since gtest's fatal assertions need a void function.
// std::move(contract).value() takes the rvalue overload, which moves the contract out of the
// Result.
ChangeContract compiled(const TraceModel& model, const std::vector<std::string>& ids) {
  Result<ChangeContract> contract = compile_change_contract(model, ids);
  EXPECT_TRUE(contract.has_value());
  return contract.has_value() ? std::move(contract).value() : ChangeContract{};
}

// [unit->REQ-CHANGE-COMPILE]
TEST(RenderChangeContractText, AllSections) {
  // Targeting REQ-A: REQ-C shares only the signoff URL and is not expected among the related, and
  // REQ-E's own file is not expected among the context files. The expected text counts 7 findings
  // where the fixture holds 10; misplaced_tag, REQ-C's missing_stage and requirement_quality are
  // not listed.
  ChangeContract contract = compiled(contract_model(), {"REQ-A"});
  // As resolve_tag_symbols leaves them: a symbol on some tags, a resolution (not shown).
  contract.context_files[0].tags[1].enclosing_symbol = "Intro";
  // context_files[1] is src/a.rs, the second file in the expected text after docs/a.md.
  contract.context_files[1].resolution = "syntactic";
  contract.context_files[1].tags[0].enclosing_symbol = "parse_all";
  // Obligation rows come in the model's stage order (doc, impl, unit, perf), not in REQ-A's
  // required order (perf, unit, impl, doc). The status is padded to 7 columns and the stage to 6,
  // so a stage without evidence ends in spaces. The line-20 tags are grouped by requirement, each
  // in stage order. The two undeclared_id findings are listed by path.
  EXPECT_EQ(render_change_contract_text(contract),
            "Change Contract: 1 target(s), 4 obligation(s) (1 unsatisfied), 2 related, "
            "2 context file(s), 7 finding(s)\n"
            "\n"
            "Target REQ-A \u2014 Alpha\n"
            "  ok      doc    docs/a.md:3\n"
            "  ok      impl   src/a.rs:10, src/a.rs:20\n"
            "  MISSING unit   \n"
            "  ok      perf   https://perf.example/a\n"
            "\n"
            "Related (share evidence files with a target):\n"
            "  REQ-B via src/a.rs\n"
            "  REQ-D via docs/a.md\n"
            "\n"
            "Context files:\n"
            "  docs/a.md\n"
            "    line 1: [doc->REQ-D]\n"
            "    line 3: [doc->REQ-A] in Intro\n"
            "  src/a.rs\n"
            "    line 10: [impl->REQ-A] in parse_all\n"
            "    line 20: [impl->REQ-A]\n"
            "    line 20: [int->REQ-A]\n"
            "    line 20: [impl->REQ-B]\n"
            "    line 20: [unit->REQ-B]\n"
            "    line 20: [int->REQ-B]\n"
            "\n"
            "Findings:\n"
            "  missing_stage REQ-A \u2014 Requirement is missing unit test evidence\n"
            "  parse_error a.md:9 \u2014 Tag-shaped token does not match [stage->REQ-ID]\n"
            "  parse_error x.md:3 \u2014 Tag-shaped token does not match [stage->REQ-ID]\n"
            "  parse_error x.md:10 \u2014 Tag-shaped token does not match [stage->REQ-ID]\n"
            "  scan_error unrelated/y.rs \u2014 stream did not contain valid UTF-8\n"
            "  undeclared_id src/a.rs:7 REQ-Z \u2014 Tag references an ID not declared in the "
            "manifest\n"
            "  undeclared_id src/z.rs:1 REQ-Y \u2014 Tag references an ID not declared in the "
            "manifest\n");
}

// "review" exactly fills the 6-column stage field, and "security" overflows it, so only the single
// separating space follows it.
TEST(RenderChangeContractText, TargetOnlyWithStagePadding) {
  const std::vector<std::string> stages = {"doc", "impl", "unit", "int", "review", "security"};
  TraceModel model;
  model.stages = stages;
  model.rows.push_back(make_row(
      "REQ-X", {"security", "review", "unit", "doc"}, std::nullopt,
      {{"doc", {file_evidence("a.md", 1)}}, {"review", {url_evidence("https://r.example/1")}}},
      stages));
  // The contract alone: no related requirement, and the file and findings sections are
  // left out when empty.
  ChangeContract contract = compiled(model, {"REQ-X"});
  // With no context files, the heading counts 0 and the "Context files" section is absent. The
  // one-row model has no related requirements and no findings.
  contract.context_files.clear();
  // Unit and security have no evidence, giving 2 unsatisfied. An untitled target's heading is the
  // bare id, with no dash and title.
  EXPECT_EQ(render_change_contract_text(contract),
            "Change Contract: 1 target(s), 4 obligation(s) (2 unsatisfied), 0 related, "
            "0 context file(s), 0 finding(s)\n"
            "\n"
            "Target REQ-X\n"
            "  ok      doc    a.md:1\n"
            "  MISSING unit   \n"
            "  ok      review https://r.example/1\n"
            "  MISSING security \n");
}

// Two targets sharing nothing besides a file: one requirement with a title and a type, and
// one without either, so both target layouts show.
TraceModel json_model() {
  TraceModel model;
  model.stages = {"doc", "impl", "unit", "int"};
  // The quotes in the title check JSON escaping: it is expected as "Alpha \"quoted\"".
  TraceRow a = make_row("REQ-A", {"impl", "doc", "unit"}, "Alpha \"quoted\"",
                        {{"doc", {url_evidence("https://x.example/sign")}},
                         {"impl", {file_evidence("src/a.rs", 3)}}});
  // Only REQ-A has a type, so only its target is expected with a "type" member.
  a.type = "FEAT";
  model.rows.push_back(a);
  model.rows.push_back(
      make_row("REQ-B", {"unit"}, "Bravo", {{"impl", {file_evidence("src/a.rs", 9)}}}));
  model.rows.push_back(
      make_row("REQ-C", {}, std::nullopt, {{"doc", {file_evidence("src/a.rs", 1)}}}));
  // Of these three findings, the expected REQ-A document holds only missing_stage and parse_error,
  // not misplaced_tag.
  model.findings = {
      make_finding({finding_code::misplaced_tag, "REQ-A", "impl", "src/a.rs", 3, "misplaced"}),
      make_finding({finding_code::missing_stage, "REQ-A", "unit", std::nullopt, std::nullopt,
                    "Requirement is missing unit test evidence", Priority::should}),
      make_finding({finding_code::parse_error, std::nullopt, std::nullopt, "x.md", 2,
                    "Tag-shaped token does not match [stage->REQ-ID]"}),
  };
  return model;
}

// [unit->REQ-CHANGE-COMPILE]
TEST(RenderChangeContractJson, WholeDocument) {
  // REQ-A's three required stages give three obligations in stage order (doc, impl, unit). "int"
  // shows only among the target's stages. Unset optional members are not printed: there is no
  // "title" for REQ-C under related and no "enclosingSymbol" for the other two tags.
  const TraceModel model = json_model();
  ChangeContract contract = compiled(model, {"REQ-A"});
  // Stops the test before the index writes below if the file count differs, instead of indexing
  // past the end.
  ASSERT_EQ(contract.context_files.size(), 1u);
  contract.context_files[0].resolution = "syntactic";
  contract.context_files[0].tags[1].enclosing_symbol = "parse";
  // Target members are in key order (file evidence "line" before "path"); the rest of the
  // document in declaration order (obligation evidence "path" before "line").
  EXPECT_EQ(render_change_contract_json(contract, model), R"({
  "schemaVersion": 1,
  "kind": "changeContract",
  "summary": {
    "targetCount": 1,
    "relatedCount": 2,
    "obligationCount": 3,
    "unsatisfiedObligationCount": 1,
    "contextFileCount": 1,
    "findingCount": 2
  },
  "targets": [
    {
      "id": "REQ-A",
      "requiredStages": [
        "impl",
        "doc",
        "unit"
      ],
      "stages": {
        "doc": {
          "complete": true,
          "evidence": [
            {
              "url": "https://x.example/sign"
            }
          ]
        },
        "impl": {
          "complete": true,
          "evidence": [
            {
              "line": 3,
              "path": "src/a.rs"
            }
          ]
        },
        "int": {
          "complete": false,
          "evidence": []
        },
        "unit": {
          "complete": false,
          "evidence": []
        }
      },
      "title": "Alpha \"quoted\"",
      "type": "FEAT"
    }
  ],
  "obligations": [
    {
      "requirementId": "REQ-A",
      "stage": "doc",
      "satisfied": true,
      "evidence": [
        {
          "url": "https://x.example/sign"
        }
      ]
    },
    {
      "requirementId": "REQ-A",
      "stage": "impl",
      "satisfied": true,
      "evidence": [
        {
          "path": "src/a.rs",
          "line": 3
        }
      ]
    },
    {
      "requirementId": "REQ-A",
      "stage": "unit",
      "satisfied": false,
      "evidence": []
    }
  ],
  "related": [
    {
      "id": "REQ-B",
      "title": "Bravo",
      "sharedFiles": [
        "src/a.rs"
      ]
    },
    {
      "id": "REQ-C",
      "sharedFiles": [
        "src/a.rs"
      ]
    }
  ],
  "contextFiles": [
    {
      "path": "src/a.rs",
      "resolution": "syntactic",
      "tags": [
        {
          "requirementId": "REQ-C",
          "stage": "doc",
          "line": 1
        },
        {
          "requirementId": "REQ-A",
          "stage": "impl",
          "line": 3,
          "enclosingSymbol": "parse"
        },
        {
          "requirementId": "REQ-B",
          "stage": "impl",
          "line": 9
        }
      ]
    }
  ],
  "annotations": [],
  "findings": [
    {
      "code": "missing_stage",
      "severity": "should",
      "requirementId": "REQ-A",
      "stage": "unit",
      "message": "Requirement is missing unit test evidence"
    },
    {
      "code": "parse_error",
      "severity": "must",
      "path": "x.md",
      "line": 2,
      "message": "Tag-shaped token does not match [stage->REQ-ID]"
    }
  ]
})");
}

// REQ-C requires no stage, so it has no obligations. Its target has no title or type, and its file
// gets no resolution or symbol.
TEST(RenderChangeContractJson, TargetWithoutTitleOrTypeAndUnresolvedFile) {
  const TraceModel model = json_model();
  const std::string json = render_change_contract_json(compiled(model, {"REQ-C"}), model);
  // Slices from the "targets" key up to the "obligations" key, so only the target block is
  // compared.
  const std::string targets = json.substr(
      json.find("  \"targets\""), json.find("  \"obligations\"") - json.find("  \"targets\""));
  EXPECT_EQ(targets, R"(  "targets": [
    {
      "id": "REQ-C",
      "requiredStages": [],
      "stages": {
        "doc": {
          "complete": true,
          "evidence": [
            {
              "line": 1,
              "path": "src/a.rs"
            }
          ]
        },
        "impl": {
          "complete": false,
          "evidence": []
        },
        "int": {
          "complete": false,
          "evidence": []
        },
        "unit": {
          "complete": false,
          "evidence": []
        }
      }
    }
  ],
)");
  // An empty obligation list is expected as "[]" on the key's own line, directly before "related".
  EXPECT_NE(json.find(R"(  "obligations": [],
  "related": [)"),
            std::string::npos);
  // "tags" is expected to follow "path" directly.
  EXPECT_NE(json.find(R"(
      "path": "src/a.rs",
      "tags": [)"),
            std::string::npos);  // no "resolution" while unresolved
  // No tag in this contract had a symbol set, so the key is expected nowhere in the document.
  EXPECT_EQ(json.find("enclosingSymbol"), std::string::npos);
}

}  // namespace
}  // namespace quillspan
