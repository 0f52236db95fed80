// The JSON trace report, byte for byte: member order, absent members, the summary with and
// without a filter, and string escapes.
#include "output/trace_json.h"

#include <gtest/gtest.h>

#include "output/finding_json.h"
#include "output/json_text.h"
#include "sample_model.h"

namespace quillspan {
namespace {

using testing::sample_model;

// [unit->REQ-REPORT-JSON]
TEST(TraceReportJson, WholeModelSummaryWithoutFilter) {
  // Compares the JSON reports against the full expected text, with two-space indent, members in a
  // fixed order and optional members left out. The cases pin the summary rules: findingCount
  // counts the passed findings. Without a filter, the requirement counts cover the whole model;
  // with a filter they cover only the passed rows. countsByType lists typed rows by type name and
  // is left out when no row has a type. Each row lists all four stages; title and type are omitted
  // only when absent. Evidence shows either path and line, or the url.
  const TraceModel model = sample_model();
  // Only row 0 and finding 0 are passed, yet the summary counts all three rows: REQ-A and REQ-C
  // are complete and REQ-B is not, which gives 2 and 1. findingCount is 1, the passed finding
  // only.
  EXPECT_EQ(render_trace_report_json(model, {&model.rows[0]}, {&model.findings[0]}, std::nullopt),
            R"({
  "schemaVersion": 1,
  "summary": {
    "requirementCount": 3,
    "completeCount": 2,
    "incompleteCount": 1,
    "findingCount": 1,
    "countsByType": {
      "API": 1,
      "FEATURE": 1
    }
  },
  "requirements": [
    {
      "id": "REQ-A",
      "title": "Export the report as JSON",
      "type": "FEATURE",
      "requiredStages": [
        "doc",
        "impl"
      ],
      "stages": {
        "doc": {
          "complete": true,
          "evidence": [
            {
              "path": "README.md",
              "line": 3
            }
          ]
        },
        "impl": {
          "complete": true,
          "evidence": [
            {
              "path": "src/a.rs",
              "line": 9
            },
            {
              "path": "src/a.rs",
              "line": 10
            },
            {
              "url": "https://example.test/a"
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
      }
    }
  ],
  "findings": [
    {
      "code": "missing_stage",
      "severity": "should",
      "requirementId": "REQ-B",
      "stage": "impl",
      "message": "Requirement is missing implementation evidence"
    }
  ]
})");
}

TEST(TraceReportJson, FilterCountsThePassedRowsOnly) {
  const TraceModel model = sample_model();
  // The three lists print as groups, ids and effectiveIds. Groups are written as given, so the
  // repeated "api" appears twice.
  const ScopeFilter filter{{"api", "api"}, {"REQ-C"}, {"REQ-C"}};
  // With a filter, only the passed REQ-C is counted: one row, complete, typed API.
  EXPECT_EQ(render_trace_report_json(model, {&model.rows[2]}, {}, filter),
            R"({
  "schemaVersion": 1,
  "summary": {
    "requirementCount": 1,
    "completeCount": 1,
    "incompleteCount": 0,
    "findingCount": 0,
    "countsByType": {
      "API": 1
    }
  },
  "filter": {
    "groups": [
      "api",
      "api"
    ],
    "ids": [
      "REQ-C"
    ],
    "effectiveIds": [
      "REQ-C"
    ]
  },
  "requirements": [
    {
      "id": "REQ-C",
      "title": "",
      "type": "API",
      "requiredStages": [],
      "stages": {
        "doc": {
          "complete": false,
          "evidence": []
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
  "findings": []
})");
}

TEST(TraceReportJson, EmptyFilterAndNoTypedRowsLeaveCountsByTypeOut) {
  const TraceModel model = sample_model();
  // An empty selection still writes the filter, with empty arrays. countsByType is left out
  // entirely rather than written as an empty object.
  const ScopeFilter empty_scope{{"none"}, {}, {}};
  EXPECT_EQ(render_trace_report_json(model, {}, {}, empty_scope),
            R"({
  "schemaVersion": 1,
  "summary": {
    "requirementCount": 0,
    "completeCount": 0,
    "incompleteCount": 0,
    "findingCount": 0
  },
  "filter": {
    "groups": [
      "none"
    ],
    "ids": [],
    "effectiveIds": []
  },
  "requirements": [],
  "findings": []
})");
}

TEST(TraceReportJson, RequirementTraceCountsTheWholeModelAndItsOwnFindings) {
  const TraceModel model = sample_model();
  // The single-row form always counts the whole model, with no filter member. REQ-B has no title
  // or type, so requiredStages follows the id directly.
  const std::string json =
      render_requirement_trace_json(model, model.rows[1], {&model.findings[0]});
  EXPECT_TRUE(json.starts_with(R"({
  "schemaVersion": 1,
  "summary": {
    "requirementCount": 3,
    "completeCount": 2,
    "incompleteCount": 1,
    "findingCount": 1,
    "countsByType": {
      "API": 1,
      "FEATURE": 1
    }
  },
  "requirements": [
    {
      "id": "REQ-B",
      "requiredStages": [)"))
      << json;
  // The text ends at the closing brace, with no newline after it.
  EXPECT_EQ(json.back(), '}');
}

TEST(FindingJson, EveryMemberInOrderWhenPresent) {
  Finding finding = testing::make_finding(finding_code::misplaced_tag, Priority::could, "REQ-A",
                                          "unit", "src/a.rs", 12, "m");
  finding.criterion = "tag-placement";
  finding.suggested_revision = "r";
  // Member order is code, severity, requirementId, stage, criterion, path, line,
  // suggestedRevision, message. Unlike the one-line text, the JSON includes the suggested
  // revision.
  EXPECT_EQ(dump_json(write_finding_json(finding_view(finding)), "test"),
            R"({
  "code": "misplaced_tag",
  "severity": "could",
  "requirementId": "REQ-A",
  "stage": "unit",
  "criterion": "tag-placement",
  "path": "src/a.rs",
  "line": 12,
  "suggestedRevision": "r",
  "message": "m"
})");
}

TEST(JsonText, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["t"] = "say \"hi\" \\ /\n\t\r\b\f\x01\x1f\x7f caf\u00e9 \u2014 \U0001F600";
  EXPECT_EQ(dump_json(value, "test"),
            "{\n  \"t\": \"say \\\"hi\\\" \\\\ /\\n\\t\\r\\b\\f\\u0001\\u001f\x7f caf\u00e9 "
            "\u2014 \U0001F600\"\n}");
}

TEST(JsonText, InvalidUtf8IsReplacedNotThrown) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["t"] = std::string(
      "a\xff"
      "b");
  // The invalid byte is swapped for the three-byte sequence shown, and the bytes around it are
  // kept.
  EXPECT_EQ(dump_json(value, "test"),
            "{\n  \"t\": \"a\xEF\xBF\xBD"
            "b\"\n}");
}

}  // namespace
}  // namespace quillspan
