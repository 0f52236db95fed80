// Renders the trace report as text, line by line: a header of counts, the rows (grouped
// under their type when any shown row has one), the findings and a note on files that
// placement could not judge; and the per-stage detail of one requirement.
#include "output/trace_text.h"

#include <algorithm>

#include "output/finding_line.h"
#include "output/report_common.h"
#include "util/text.h"

namespace quillspan {

namespace {

// "[OK]" marks a complete row or satisfied stage, "[--]" anything else.
std::string_view status_marker(bool ok) { return ok ? "[OK]" : "[--]"; }

}  // namespace

// Follows the order of `stages`, not the row's map, and skips stages the row has no entry for;
// e.g. stages {doc, impl, unit} with impl satisfied, unit not and doc absent give ["+impl",
// "-unit"].
std::vector<std::string> stage_tokens(const std::vector<std::string>& stages, const TraceRow& row) {
  std::vector<std::string> tokens;
  for (const std::string& stage : stages) {
    const auto entry = row.stages.find(stage);
    if (entry == row.stages.end()) continue;
    tokens.push_back((entry->second.satisfied ? "+" : "-") + stage);
  }
  return tokens;
}

// [impl->REQ-REPORT-TEXT]
// [impl->REQ-PLACEMENT-UNJUDGED]
std::string render_trace_report_text(const TraceModel& model,
                                     const std::vector<const TraceRow*>& rows,
                                     const std::vector<const Finding*>& findings) {
  // The header counts come from the whole model even when `rows` is a subset, while the finding
  // count is that of the findings passed in.
  const TraceSummary summary = summarize_trace(model);
  std::string text = std::to_string(summary.requirement_count) +
                     " requirements: " + std::to_string(summary.complete_count) + " complete, " +
                     std::to_string(summary.incomplete_count) + " incomplete, " +
                     std::to_string(findings.size()) + " findings\n";

  // Type headings are used as soon as any shown row has a type; untyped rows then go under
  // "(untyped)".
  const bool grouped =
      std::any_of(rows.begin(), rows.end(), [](const TraceRow* row) { return row->type; });
  // A heading is written only when the label changes from the previous row, so same-type rows that
  // are not adjacent get a repeated heading.
  std::optional<std::string> previous_label;
  for (const TraceRow* row : rows) {
    if (grouped) {
      const std::string label = row->type.value_or("(untyped)");
      // The first comparison is against an empty optional and is always unequal, so the first row
      // always gets a heading.
      if (label != previous_label) text += "\n" + label + ":\n";
      previous_label = label;
    }
    text += "  ";
    text += status_marker(is_row_complete(*row));
    text += " " + row->id + "  required: [" + join(row->required_stages, ", ") +
            "]  stages: " + join(stage_tokens(model.stages, *row), " ") + "\n";
    // Seven blanks line the title up under the id, past the two-blank indent, the four-character
    // marker and its blank.
    if (row->title) text += "       " + *row->title + "\n";
  }

  if (!findings.empty()) {
    text += "\nFindings:\n";
    for (const Finding* finding : findings) text += "  " + format_finding_line(*finding) + "\n";
  }
  // The note appears only when the model counts unjudged files.
  if (model.unjudged_files != 0) {
    text += "\nnote: " + std::to_string(model.unjudged_files) +
            " tag-carrying file(s) not placement-judged (no grammar for the language, or the "
            "parse recovered from errors)\n";
  }
  return text;
}

std::string render_requirement_trace_text(const TraceRow& row,
                                          const std::vector<const Finding*>& findings,
                                          const std::vector<std::string>& stages) {
  std::string text = row.id;
  if (row.title) text += " \u2014 " + *row.title;
  text += "\n  required stages: [" + join(row.required_stages, ", ") + "]\n";
  // Stages follow the order of `stages`; those without an entry in the row are skipped, and
  // present but unrequired ones are marked.
  for (const std::string& stage : stages) {
    const auto entry = row.stages.find(stage);
    if (entry == row.stages.end()) continue;
    text += "  ";
    text += status_marker(entry->second.satisfied);
    text += " " + stage;
    const bool required = std::find(row.required_stages.begin(), row.required_stages.end(),
                                    stage) != row.required_stages.end();
    if (!required) text += " (not required)";
    text += "\n";
    // Each evidence is shown as path:line or as its URL, indented eight blanks under its stage.
    for (const Evidence& evidence : entry->second.evidence) {
      text += "        " + evidence_text(evidence) + "\n";
    }
  }
  if (!findings.empty()) {
    text += "  findings:\n";
    for (const Finding* finding : findings) text += "    " + format_finding_line(*finding) + "\n";
  }
  return text;
}

}  // namespace quillspan
