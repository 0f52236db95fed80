// Scope resolution and the row and finding selection of the coverage reports. Hash sets
// hold the scope and the shown ids, so each row and finding costs one lookup.
#include "cli/scope.h"

#include <algorithm>

#include "util/text.h"

namespace quillspan {

namespace {

// An empty type list admits every row. Otherwise an untyped row never matches, because the
// optional is tested before it is dereferenced.
bool type_matches(const std::vector<std::string>& types, const TraceRow& row) {
  if (types.empty()) return true;
  return row.type && std::find(types.begin(), types.end(), *row.type) != types.end();
}

// An absent scope means no --group or --ids was given and admits every row. A present but empty
// set admits none.
bool scope_matches(const ScopeSet& scope, const TraceRow& row) {
  return !scope || scope->contains(row.id);
}

// True when `stage` is required by `row` and its entry is not satisfied.
bool is_missing(const TraceRow& row, const std::string& stage) {
  const bool required = std::find(row.required_stages.begin(), row.required_stages.end(), stage) !=
                        row.required_stages.end();
  if (!required) return false;
  // A required stage with no entry in row.stages is not counted as missing; only an entry that
  // exists and is unsatisfied is.
  const auto entry = row.stages.find(stage);
  return entry != row.stages.end() && !entry->second.satisfied;
}

}  // namespace

// [impl->REQ-SCOPE]
Result<ScopeSet> resolve_scope(const TraceModel& model, const std::vector<std::string>& groups,
                               const std::vector<std::string>& ids) {
  // Yields an absent scope, not an empty set, so the reports apply no scope filter at all.
  if (groups.empty() && ids.empty()) return ScopeSet{};
  std::unordered_set<std::string> members;
  for (const std::string& name : groups) {
    const auto group = std::find_if(model.groups.begin(), model.groups.end(),
                                    [&name](const Group& g) { return g.name == name; });
    // Every group is resolved before any id, so a bad group is reported even when an id is bad
    // too.
    if (group == model.groups.end()) {
      return unexpected(
          "invalid argument: --group expects a group declared in the manifest (got '" + name +
          "')");
    }
    // The set merges members shared by several groups or repeated in --ids, so each id counts
    // once.
    members.insert(group->requirements.begin(), group->requirements.end());
  }
  for (const std::string& id : ids) {
    // Ids are checked against the model's rows, not against group membership.
    const bool declared = std::any_of(model.rows.begin(), model.rows.end(),
                                      [&id](const TraceRow& row) { return row.id == id; });
    if (!declared) {
      return unexpected("invalid argument: --ids expects declared requirement ids (got '" + id +
                        "')");
    }
    members.insert(id);
  }
  return ScopeSet{std::move(members)};
}

bool list_row_matches(const std::vector<std::string>& missing,
                      const std::vector<std::string>& types, const ScopeSet& scope,
                      const TraceRow& row) {
  // With no --missing values the criterion passes. Otherwise one listed stage being missing is
  // enough; for example, --missing a --missing b matches a row missing only b.
  const bool missing_matches =
      missing.empty() || std::any_of(missing.begin(), missing.end(),
                                     [&row](const std::string& s) { return is_missing(row, s); });
  return missing_matches && type_matches(types, row) && scope_matches(scope, row);
}

bool check_row_matches(const std::vector<std::string>& types, const ScopeSet& scope,
                       const TraceRow& row) {
  return type_matches(types, row) && scope_matches(scope, row);
}

void sort_by_type_then_id(std::vector<const TraceRow*>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const TraceRow* a, const TraceRow* b) {
    // An untyped row compares as an empty view, so it sorts before every non-empty type.
    const std::string_view type_a = a->type ? std::string_view(*a->type) : std::string_view();
    const std::string_view type_b = b->type ? std::string_view(*b->type) : std::string_view();
    // Ties on type fall back to the id, and stable_sort keeps model order for rows that are fully
    // equal.
    if (type_a != type_b) return type_a < type_b;
    return a->id < b->id;
  });
}

Result<void> check_missing_values(const TraceModel& model, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    // Values are tested in the order given, so the message names the first unknown one. An empty
    // value list passes.
    if (std::find(model.stages.begin(), model.stages.end(), value) == model.stages.end()) {
      return unexpected("invalid argument: --missing expects one of " + join(model.stages, ", ") +
                        " (got '" + value + "')");
    }
  }
  return {};
}

Result<void> check_type_values(const TraceModel& model, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    // Comparing the optional type with a string is false for untyped rows, so only a type some row
    // carries is accepted.
    const bool used = std::any_of(model.rows.begin(), model.rows.end(),
                                  [&value](const TraceRow& row) { return row.type == value; });
    if (!used) {
      return unexpected("invalid argument: --type expects a declared requirement type (got '" +
                        value + "')");
    }
  }
  return {};
}

ShownIdSet shown_id_set(const std::vector<const TraceRow*>& rows) {
  ShownIdSet shown;
  // The views point into the rows' id strings, so those rows must outlive the set.
  for (const TraceRow* row : rows) shown.insert(row->id);
  return shown;
}

bool finding_is_shown(const ShownIdSet& shown, const Finding& finding) {
  if (!finding.requirement_id) return true;
  // These two codes are shown whatever the scope, even when the id they carry names no shown row.
  if (finding.code == finding_code::undeclared_id || finding.code == finding_code::misplaced_tag) {
    return true;
  }
  return shown.contains(*finding.requirement_id);
}

std::optional<ScopeFilter> scope_filter_record(const ScopeSet& scope,
                                               const std::vector<std::string>& groups,
                                               const std::vector<std::string>& ids) {
  if (!scope) return std::nullopt;
  // Sorted so the effective ids in the JSON report do not depend on the hash set's iteration
  // order.
  std::vector<std::string> effective(scope->begin(), scope->end());
  std::sort(effective.begin(), effective.end());
  return ScopeFilter{groups, ids, std::move(effective)};
}

std::vector<const Finding*> findings_for_requirement(const std::vector<Finding>& findings,
                                                     std::string_view id) {
  std::vector<const Finding*> selected;
  for (const Finding& finding : findings) {
    // The pointers point into `findings`, which must not be resized while they are in use.
    if (finding.requirement_id && *finding.requirement_id == id) selected.push_back(&finding);
  }
  return selected;
}

}  // namespace quillspan
