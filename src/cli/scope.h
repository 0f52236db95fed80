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

// The ids of `rows`.
ShownIdSet shown_id_set(const std::vector<const TraceRow*>& rows);

// True when `finding` belongs in a report showing the rows of `shown`: it names no
// requirement, is an undeclared_id or misplaced_tag finding, or names a shown row.
bool finding_is_shown(const ShownIdSet& shown, const Finding& finding);

// How the report was scoped, for the JSON report; absent when `scope` is.
std::optional<ScopeFilter> scope_filter_record(const ScopeSet& scope,
                                               const std::vector<std::string>& groups,
                                               const std::vector<std::string>& ids);

// The findings whose requirement id is `id`, in their order.
std::vector<const Finding*> findings_for_requirement(const std::vector<Finding>& findings,
                                                     std::string_view id);

}  // namespace quillspan
