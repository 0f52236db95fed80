// Scope resolution and the row and finding selection of the coverage reports, on a small
// hand-built trace model.
#include "cli/scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillspan {
namespace {

using Ids = std::vector<std::string>;

TraceRow make_row(std::string id, Ids required, std::optional<std::string> type,
                  const Ids& satisfied) {
  TraceRow row;
  row.id = std::move(id);
  row.required_stages = std::move(required);
  row.type = std::move(type);
  for (const char* stage : {"doc", "impl", "int", "unit"}) {
    StageStatus status;
    if (std::find(satisfied.begin(), satisfied.end(), stage) != satisfied.end()) {
      status.evidence.push_back(Evidence{"src/a.rs", 1, std::nullopt});
      status.satisfied = true;
    }
    row.stages[stage] = status;
  }
  return row;
}

TraceModel sample_model() {
  TraceModel model;
  model.stages = {"doc", "impl", "unit", "int"};
  model.rows = {
      make_row("REQ-A", {"doc", "impl"}, "FEATURE", {"doc", "impl"}),
      make_row("REQ-B", {"doc", "impl"}, std::nullopt, {"doc"}),
      make_row("REQ-C", {"unit"}, "API", {}),
      make_row("REQ-D", {}, "FEATURE", {}),
  };
  model.groups = {Group{"core", {"REQ-A", "REQ-C"}}, Group{"empty", {}}};
  return model;
}

Ids row_ids(const std::vector<const TraceRow*>& rows) {
  Ids ids;
  for (const TraceRow* row : rows) ids.push_back(row->id);
  return ids;
}

TEST(ResolveScope, AbsentWithoutGroupsAndIds) {
  const Result<ScopeSet> scope = resolve_scope(sample_model(), {}, {});
  ASSERT_TRUE(scope);
  EXPECT_FALSE(scope->has_value());
  EXPECT_FALSE(scope_filter_record(*scope, {}, {}).has_value());
}

// [unit->REQ-SCOPE]
TEST(ResolveScope, UnionsGroupsAndIds) {
  const Result<ScopeSet> scope =
      resolve_scope(sample_model(), {"core", "empty"}, {"REQ-B", "REQ-A"});
  ASSERT_TRUE(scope);
  ASSERT_TRUE(scope->has_value());
  EXPECT_EQ(**scope, (std::unordered_set<std::string>{"REQ-A", "REQ-B", "REQ-C"}));
  const auto filter = scope_filter_record(*scope, {"core", "empty"}, {"REQ-B", "REQ-A", "REQ-A"});
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->groups, (Ids{"core", "empty"}));
  EXPECT_EQ(filter->ids, (Ids{"REQ-B", "REQ-A", "REQ-A"}));
  EXPECT_EQ(filter->effective_ids, (Ids{"REQ-A", "REQ-B", "REQ-C"}));
}

TEST(ResolveScope, EmptyGroupGivesAPresentEmptyScope) {
  const Result<ScopeSet> scope = resolve_scope(sample_model(), {"empty"}, {});
  ASSERT_TRUE(scope);
  ASSERT_TRUE(scope->has_value());
  EXPECT_TRUE((*scope)->empty());
  EXPECT_FALSE(check_row_matches({}, *scope, sample_model().rows[0]));
}

TEST(ResolveScope, Errors) {
  struct Case {
    Ids groups;
    Ids ids;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"nosuch"},
       {},
       "invalid argument: --group expects a group declared in the manifest (got 'nosuch')"},
      {{"core", "Core"},
       {},
       "invalid argument: --group expects a group declared in the manifest (got 'Core')"},
      {{},
       {"REQ-A", "req-b"},
       "invalid argument: --ids expects declared requirement ids (got 'req-b')"},
      {{}, {""}, "invalid argument: --ids expects declared requirement ids (got '')"},
      // Groups are resolved before ids, whatever their order on the command line.
      {{"nosuch"},
       {"REQ-Z"},
       "invalid argument: --group expects a group declared in the manifest (got 'nosuch')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result<ScopeSet> scope = resolve_scope(sample_model(), c.groups, c.ids);
    ASSERT_FALSE(scope);
    EXPECT_EQ(scope.error(), c.message);
  }
}

// [unit->REQ-LIST]
TEST(RowSelection, ListCriteria) {
  const TraceModel model = sample_model();
  struct Case {
    Ids missing;
    Ids types;
    ScopeSet scope;
    Ids shown;
  };
  const std::vector<Case> cases = {
      {{}, {}, std::nullopt, {"REQ-A", "REQ-B", "REQ-C", "REQ-D"}},
      // A stage counts as missing only when it is required and unsatisfied.
      {{"impl"}, {}, std::nullopt, {"REQ-B"}},
      {{"int"}, {}, std::nullopt, {}},
      {{"doc", "unit"}, {}, std::nullopt, {"REQ-C"}},
      {{"impl", "unit"}, {}, std::nullopt, {"REQ-B", "REQ-C"}},
      // Untyped rows never match a type filter.
      {{}, {"FEATURE"}, std::nullopt, {"REQ-A", "REQ-D"}},
      {{}, {"API", "FEATURE"}, std::nullopt, {"REQ-A", "REQ-C", "REQ-D"}},
      {{}, {}, std::unordered_set<std::string>{"REQ-B", "REQ-D"}, {"REQ-B", "REQ-D"}},
      {{"impl", "unit"}, {"API"}, std::unordered_set<std::string>{"REQ-B", "REQ-C"}, {"REQ-C"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Ids shown;
    for (const TraceRow& row : model.rows) {
      if (list_row_matches(cases[i].missing, cases[i].types, cases[i].scope, row)) {
        shown.push_back(row.id);
      }
    }
    EXPECT_EQ(shown, cases[i].shown);
  }
}

TEST(RowSelection, SortsUntypedFirstThenByTypeBytesThenId) {
  std::vector<TraceRow> rows = {
      make_row("REQ-2", {}, "B_X", {}),        make_row("REQ-1", {}, "B-X", {}),
      make_row("REQ-3", {}, "B1", {}),         make_row("REQ-9", {}, std::nullopt, {}),
      make_row("REQ-4", {}, "BX", {}),         make_row("REQ-0", {}, "B_X", {}),
      make_row("REQ-5", {}, std::nullopt, {}),
  };
  std::vector<const TraceRow*> selected;
  for (const TraceRow& row : rows) selected.push_back(&row);
  sort_by_type_then_id(selected);
  // "-" < digits < upper-case letters < "_".
  EXPECT_EQ(row_ids(selected),
            (Ids{"REQ-5", "REQ-9", "REQ-1", "REQ-3", "REQ-4", "REQ-0", "REQ-2"}));
}

TEST(FindingSelection, ShowsUnattachedUndeclaredAndMisplacedFindingsWhateverTheRows) {
  const TraceRow shown_row = make_row("REQ-A", {}, std::nullopt, {});
  const ShownIdSet shown = shown_id_set({&shown_row});
  struct Case {
    std::string_view code;
    std::optional<std::string> id;
    bool is_shown;
  };
  const std::vector<Case> cases = {
      {finding_code::parse_error, std::nullopt, true},
      {finding_code::scan_error, std::nullopt, true},
      {finding_code::undeclared_id, "REQ-X", true},
      {finding_code::misplaced_tag, "REQ-B", true},
      {finding_code::missing_stage, "REQ-B", false},
      {finding_code::missing_stage, "REQ-A", true},
      {finding_code::requirement_quality, "REQ-B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.id.value_or("-"));
    Finding finding;
    finding.code = c.code;
    finding.requirement_id = c.id;
    EXPECT_EQ(finding_is_shown(shown, finding), c.is_shown);
  }
}

TEST(FindingSelection, FindingsForRequirementKeepsModelOrder) {
  std::vector<Finding> findings(4);
  findings[0].requirement_id = "REQ-A";
  findings[1].requirement_id = "REQ-AB";
  findings[3].requirement_id = "REQ-A";
  const std::vector<const Finding*> selected = findings_for_requirement(findings, "REQ-A");
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], &findings[0]);
  EXPECT_EQ(selected[1], &findings[3]);
  EXPECT_TRUE(findings_for_requirement(findings, "REQ-Z").empty());
}

}  // namespace
}  // namespace quillspan
