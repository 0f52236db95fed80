// Which rows and findings a `list` or `check` report shows: the scope of groups and ids,
// the row predicates, the report order of rows, and the finding predicate; and the findings
// of one requirement for `trace`. Everything is selected by reference into the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "output/trace_json.h"
#include "trace/model.h"
#include "util/result.h"

namespace quillspan {

// The ids chosen with --group and --ids; absent when neither option was given. A present
// set may be empty, and then no row is shown.
using ScopeSet = std::optional<std::unordered_set<std::string>>;

// The ids of the rows a report shows, borrowed from those rows.
using ShownIdSet = std::unordered_set<std::string_view>;

// The union of the named groups' members and the named ids. Fails with an "invalid
// argument: " message for an undeclared group (all groups are tested before any id) or an
// id that no row has.
Result<ScopeSet> resolve_scope(const TraceModel& model, const std::vector<std::string>& groups,
                               const std::vector<std::string>& ids);

// True when `row` passes the missing-stage, type and scope criteria of `list`.
bool list_row_matches(const std::vector<std::string>& missing,
                      const std::vector<std::string>& types, const ScopeSet& scope,
                      const TraceRow& row);

// True when `row` passes the type and scope criteria of `check`.
bool check_row_matches(const std::vector<std::string>& types, const ScopeSet& scope,
                       const TraceRow& row);

// Sorts into report order: untyped rows first, then by type, then by id (byte-wise, stable).
void sort_by_type_then_id(std::vector<const TraceRow*>& rows);

// Every --missing value must name one of the model's stages; fails with an "invalid
// argument: " message naming the first that does not.
Result<void> check_missing_values(const TraceModel& model, const std::vector<std::string>& values);

// Every --type value must be the type of some row (a declared type that no requirement uses
// does not count); fails with an "invalid argument: " message naming the first that is not.
Result<void> check_type_values(const TraceModel& model, const std::vector<std::string>& values);

// The ids of `rows`.
ShownIdSet shown_id_set(const std::vector<const TraceRow*>& rows);

// True when `finding` belongs in a report showing the rows of `shown`: it names no
// requirement, is an undeclared_id or misplaced_tag finding, or names a shown row.
bool finding_is_shown(const ShownIdSet& shown, const Finding& finding);

// The rows and findings one coverage report shows, borrowed from the model.
struct Selection {
  std::vector<const TraceRow*> rows;     // report order
  std::vector<const Finding*> findings;  // model order
};

// The rows for which `row_matches` holds, in report order, and the findings shown with them.
template <typename RowMatches>
Selection select_report(const TraceModel& model, RowMatches row_matches) {
  Selection selection;
  for (const TraceRow& row : model.rows) {
    if (row_matches(row)) selection.rows.push_back(&row);
  }
  sort_by_type_then_id(selection.rows);
  const ShownIdSet shown = shown_id_set(selection.rows);
  for (const Finding& finding : model.findings) {
    if (finding_is_shown(shown, finding)) selection.findings.push_back(&finding);
  }
  return selection;
}

// How the report was scoped, for the JSON report; absent when `scope` is.
std::optional<ScopeFilter> scope_filter_record(const ScopeSet& scope,
                                               const std::vector<std::string>& groups,
                                               const std::vector<std::string>& ids);

// The findings whose requirement id is `id`, in their order.
std::vector<const Finding*> findings_for_requirement(const std::vector<Finding>& findings,
                                                     std::string_view id);

}  // namespace quillspan
