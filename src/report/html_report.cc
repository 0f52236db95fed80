// The HTML report: one self-contained page, written in a single pass over the report
// document. The summary, the requirements by stages matrix (each requirement a group of its
// row and its evidence row) and the findings are all in the markup; the inline script only
// filters, sorts and expands. The matrix and the findings are rows of CSS grids with fixed
// columns (src/report/assets/report.css), each in a box of its own that scrolls sideways when
// the window is narrower than the table: the page works out the widths from what it holds and
// names them in classes of the boxes. Every text from the repository goes through the escaping of html_text, and
// the Content-Security-Policy allows just the page's own style sheet and script, by hash.
#include "report/html_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "report/html_assets.h"
#include "report/html_text.h"
#include "util/uri.h"

namespace quillspan {

namespace {

// The policy that allows the page's own style sheet and script, by the digests computed when
// they were embedded, and nothing else.
std::string content_security_policy() {
  return "default-src 'none'; img-src data:; style-src 'sha256-" +
         std::string(html_report_style_digest()) + "'; script-src 'sha256-" +
         std::string(html_report_script_digest()) + "'; base-uri 'none'; form-action 'none'";
}

// "a of b" as a percentage with one decimal, computed in integers so that the text never
// depends on the locale or on floating-point formatting.
std::string percent_text(std::uint64_t part, std::uint64_t whole) {
  const std::uint64_t tenths = whole == 0 ? 0 : (part * 1000 + whole / 2) / whole;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Column widths in rem, as report.css sets them: the tables are grids of fixed columns, so
// that their widths follow from what the page holds. Keep in step with the style sheet.
// The matrix: title (at least), type, groups and priority, then one column per stage.
constexpr double k_matrix_columns_rem = 11.5 + 5.5 + 7 + 5.5;
constexpr double k_stage_column_rem = 6;
// The room for a stage heading that reads across, in em of its text: the column less its
// padding, at 14 px to the rem's 16.
constexpr double k_stage_heading_em = 5.6;
// The findings: severity, code, location and message (at least).
constexpr double k_findings_columns_rem = 5.5 + 11 + 8 + 12;
// The id column (class id-N) holds the longest id on one line, from the width that the
// heading "Requirement" and its sort mark need up to a largest one, beyond which ids wrap.
constexpr int k_id_min_rem = 9;
constexpr int k_id_max_rem = 24;
// A table's box scrolls sideways while its section is narrower than the table (class box-N,
// N rounded up to a whole rem, from the least to the most that the style sheet has rules for;
// box-all always scrolls). The table's width is its columns and its two edges.
constexpr double k_table_edges_rem = 0.25;
constexpr int k_box_min_rem = 45;
constexpr int k_box_max_rem = 150;
// The printed page: A4 landscape less its margins (277 mm), at 11 px to the rem.
constexpr double k_printed_page_rem = 95;

// The estimated advance of `text` in em of DejaVu Sans, regular or bold: the widest of the
// common interface fonts, so that a column sized from the estimate holds the text in the
// others too. Each character counts as narrow, wide, a capital or any other at about the
// widest of its kind; any character outside ASCII counts as wide.
double text_width_em(std::string_view text, bool bold) {
  constexpr std::string_view k_narrow = "fijlrtI.,:;'|!- ";
  constexpr std::string_view k_wide = "mwMW@%";
  double em = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte of UTF-8
    if (c >= 0x80 || k_wide.find(ch) != std::string_view::npos) {
      em += bold ? 1.15 : 1.0;
    } else if (k_narrow.find(ch) != std::string_view::npos) {
      em += bold ? 0.5 : 0.42;
    } else if (c >= 'A' && c <= 'Z') {
      em += bold ? 0.84 : 0.75;
    } else {
      em += bold ? 0.72 : 0.64;
    }
  }
  return em;
}

// The width in rem of an id column that holds every id of `ids` on one line: the id at 14 px
// to the rem's 16, its padding and the expander before it.
int id_column_rem(const std::vector<std::string_view>& ids) {
  double widest = 0;
  for (const std::string_view id : ids) widest = std::max(widest, text_width_em(shown_text(id), false));
  return std::max(k_id_min_rem, static_cast<int>(std::ceil(widest * 14 / 16 + 2)));
}

// The classes of the box around a table `table_rem` wide whose id column is `id_rem` wide.
std::string box_classes(int id_rem, double table_rem) {
  std::string classes = "scroll id-" + std::to_string(std::min(id_rem, k_id_max_rem));
  if (id_rem > k_id_max_rem) classes += " id-wrap";
  const int width = static_cast<int>(std::ceil(table_rem + k_table_edges_rem));
  if (width > k_box_max_rem) {
    classes += " box-all";
  } else {
    classes += " box-" + std::to_string(std::max(width, k_box_min_rem));
  }
  return classes;
}

// A link to `href` labelled `label`, or the label alone when there is no link.
void append_link(std::string& out, const std::optional<std::string>& href, std::string_view label) {
  if (href) {
    out += "<a href=\"";
    append_html_text(out, *href);
    out += "\">";
    append_html_name(out, label);
    out += "</a>";
  } else {
    out += "<span class=\"name\">";
    append_html_name(out, label);
    out += "</span>";
  }
}

void append_location(std::string& out, const ReportDocument& document, const HtmlOptions& options,
                     std::string_view path, std::uint64_t line) {
  append_link(out, code_link(options.source_url, document.top_prefix, path, line),
              std::string(path) + ":" + std::to_string(line));
}

// True when `id` has no text to show: empty or only whitespace.
bool is_blank(std::string_view id) {
  return id.find_first_not_of(" \t\n\f\r") == std::string_view::npos;
}

// True when `id` can be the row's `id` attribute, which must be neither empty nor hold ASCII
// whitespace. Rows of other ids are found by their data-requirement attribute alone.
bool is_html_id(std::string_view id) {
  return !id.empty() && id.find_first_of(" \t\n\f\r") == std::string_view::npos;
}

// A link to the row of requirement `id`: its fragment is the id as the page shows it,
// percent-encoded (so that a '?' never starts it), and "#" for the empty id.
void append_requirement_link(std::string& out, std::string_view id) {
  out += "<a href=\"#";
  append_html_text(out, percent_encode_path(shown_text(id)));
  out += "\">";
  if (is_blank(id)) {
    out += "<span class=\"blank\">(blank id)</span>";
  } else {
    append_html_text(out, id);
  }
  out += "</a>";
}

// The counts of the summary.
struct Totals {
  std::uint64_t complete = 0;
  std::uint64_t incomplete = 0;
  std::map<Priority, std::uint64_t> findings;
  // For each stage of document.stages: how many rows require it, and how many of those
  // have it satisfied.
  std::vector<std::uint64_t> required;
  std::vector<std::uint64_t> satisfied;
};

const ReportStage* find_stage(const ReportRequirement& requirement, std::string_view name) {
  for (const ReportStage& stage : requirement.stages) {
    if (stage.name == name) return &stage;
  }
  return nullptr;
}

Totals count_totals(const ReportDocument& document) {
  Totals totals;
  totals.required.assign(document.stages.size(), 0);
  totals.satisfied.assign(document.stages.size(), 0);
  for (const ReportRequirement& requirement : document.requirements) {
    ++(requirement.complete ? totals.complete : totals.incomplete);
    for (std::size_t i = 0; i < document.stages.size(); ++i) {
      const ReportStage* stage = find_stage(requirement, document.stages[i]);
      if (stage == nullptr || !stage->required) continue;
      ++totals.required[i];
      if (stage->satisfied) ++totals.satisfied[i];
    }
  }
  for (const ReportFinding& finding : document.findings) {
    ++totals.findings[finding.finding.severity];
  }
  return totals;
}

void append_head(std::string& out, const ReportDocument& document) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  out += content_security_policy();
  out += "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  append_html_text(out, document.tool_name);
  out += " trace report</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>";
  out += html_report_style();
  out += "</style>\n<script>";
  out += html_report_script();
  out += "</script>\n</head>\n";
}

// The options that narrowed the report, as they were given, and how much of the manifest the
// page shows: "Scope: --group auth — 2 of 40 requirements in quillspan.toml". A report of the
// whole project has no such line.
void append_scope(std::string& out, const ReportDocument& document) {
  const ReportScope& scope = document.scope;
  if (scope.missing.empty() && scope.types.empty() && scope.groups.empty() && scope.ids.empty()) {
    return;
  }
  out += "<p class=\"scope\">Scope:";
  const auto append_each = [&out](std::string_view option, const std::vector<std::string>& values) {
    for (const std::string& value : values) {
      out += " <code>";
      out += option;
      out += ' ';
      append_html_text(out, value);
      out += "</code>";
    }
  };
  append_each("--missing", scope.missing);
  append_each("--type", scope.types);
  append_each("--group", scope.groups);
  if (!scope.ids.empty()) {
    out += " <code>--ids ";
    for (std::size_t i = 0; i < scope.ids.size(); ++i) {
      if (i != 0) out += ',';
      append_html_text(out, scope.ids[i]);
    }
    out += "</code>";
  }
  out += " — " + std::to_string(document.requirements.size()) + " of " +
         std::to_string(scope.manifest_requirements) + " requirements in <span class=\"name\">";
  append_html_name(out, document.manifest_path);
  out += "</span></p>\n";
}

// The note on the tag-carrying files that placement left without a judgement, as a disclosure
// whose summary counts them and whose list names each with why. A <details> element opens
// without the script, so the list is there with JavaScript off too.
void append_unjudged(std::string& out, const ReportDocument& document) {
  if (document.unjudged.empty()) return;
  out += "<details class=\"unjudged\"><summary class=\"note\">note: " +
         std::to_string(document.unjudged.size()) +
         " tag-carrying file(s) not placement-judged (no grammar for the language, the parse "
         "recovered from errors, or the parse went past its limits)</summary>\n<ul>\n";
  for (const UnjudgedFile& file : document.unjudged) {
    out += "<li><span class=\"name\">";
    append_html_name(out, file.path);
    out += "</span> — ";
    out += unjudged_reason_text(file.reason);
    out += "</li>\n";
  }
  out += "</ul>\n</details>\n";
}

void append_header(std::string& out, const ReportDocument& document) {
  out += "<header>\n<h1>Trace report</h1>\n<p class=\"meta\">";
  append_html_text(out, document.tool_name);
  if (!document.tool_version.empty()) {
    out += ' ';
    append_html_text(out, document.tool_version);
  }
  out += " · <span class=\"name\">";
  append_html_name(out, document.manifest_path);
  out += "</span> · " + std::to_string(document.requirements.size()) + " requirements, " +
         std::to_string(document.findings.size()) + " findings</p>\n";
  append_scope(out, document);
  append_unjudged(out, document);
  out += "</header>\n";
}

void append_count_row(std::string& out, std::string_view label, std::string_view css_class,
                      std::uint64_t count) {
  out += "<tr><th scope=\"row\"";
  if (!css_class.empty()) {
    out += " class=\"";
    out += css_class;
    out += '"';
  }
  out += '>';
  out += label;
  out += "</th><td class=\"n\">" + std::to_string(count) + "</td></tr>\n";
}

void append_summary(std::string& out, const ReportDocument& document, const Totals& totals) {
  out += "<section class=\"summary\">\n<h2>Summary</h2>\n<div class=\"cards\">\n";
  out += "<table class=\"counts\">\n<caption>Requirements</caption>\n<tbody>\n";
  append_count_row(out, "complete", "", totals.complete);
  append_count_row(out, "incomplete", "", totals.incomplete);
  append_count_row(out, "total", "", document.requirements.size());
  out += "</tbody>\n</table>\n";

  out += "<table class=\"counts\">\n<caption>Findings by severity</caption>\n<tbody>\n";
  for (const Priority priority : {Priority::must, Priority::should, Priority::could}) {
    const auto found = totals.findings.find(priority);
    const std::string_view name = priority_name(priority);
    append_count_row(out, name, name, found == totals.findings.end() ? 0 : found->second);
  }
  append_count_row(out, "total", "", document.findings.size());
  out += "</tbody>\n</table>\n";

  out +=
      "<table class=\"stages\">\n<caption>Stages</caption>\n<thead><tr><th scope=\"col\">Stage"
      "</th><th scope=\"col\">Required by</th><th scope=\"col\">Satisfied</th></tr></thead>\n"
      "<tbody>\n";
  for (std::size_t i = 0; i < document.stages.size(); ++i) {
    const std::uint64_t required = totals.required[i];
    const std::uint64_t satisfied = totals.satisfied[i];
    out += "<tr><th scope=\"row\">";
    append_html_text(out, document.stages[i]);
    out += "</th><td class=\"n\">" + std::to_string(required) + "</td><td>";
    if (required == 0) {
      out += "–";
    } else {
      const std::string percent = percent_text(satisfied, required);
      out +=
          "<svg class=\"bar\" viewBox=\"0 0 100 10\" preserveAspectRatio=\"none\" "
          "aria-hidden=\"true\"><rect class=\"bg\" width=\"100\" height=\"10\"/><rect "
          "class=\"fg\" width=\"" +
          percent + "\" height=\"10\"/></svg>" + std::to_string(satisfied) + " of " +
          std::to_string(required) + " (" + percent + "%)";
    }
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n</section>\n";
}

// A <select> of the filters: "any" and then `values`.
void append_select(std::string& out, std::string_view label, std::string_view name,
                   const std::set<std::string>& values) {
  out += "<label>";
  out += label;
  out += " <select name=\"";
  out += name;
  out += "\" autocomplete=\"off\"><option value=\"\">any</option>";
  for (const std::string& value : values) {
    out += "<option value=\"";
    append_html_text(out, value);
    out += "\">";
    append_html_text(out, value);
    out += "</option>";
  }
  out += "</select></label>\n";
}

void append_filters(std::string& out, const ReportDocument& document) {
  std::set<std::string> types;
  std::set<std::string> groups;
  for (const ReportRequirement& requirement : document.requirements) {
    if (requirement.type) types.insert(*requirement.type);
    groups.insert(requirement.groups.begin(), requirement.groups.end());
  }
  const std::set<std::string> stages(document.stages.begin(), document.stages.end());
  out +=
      "<div class=\"filters\" role=\"search\">\n<label>Search <input type=\"search\" name=\"q\" "
      "placeholder=\"id or title\" autocomplete=\"off\" spellcheck=\"false\"></label>\n"
      "<label>Status <select name=\"status\" autocomplete=\"off\"><option value=\"\">all"
      "</option><option value=\"incomplete\">incomplete</option><option value=\"findings\">"
      "with findings</option></select></label>\n";
  append_select(out, "Missing stage", "missing", stages);
  append_select(out, "Type", "type", types);
  append_select(out, "Group", "group", groups);
  out +=
      "<button type=\"button\" class=\"reset\">Clear filters</button>\n<output class=\"count\">" +
      std::to_string(document.requirements.size()) + " requirements</output>\n</div>\n";
  out +=
      "<p class=\"legend\"><span>✓ satisfied: required and satisfied</span><span>✗ missing: "
      "required, not satisfied</span><span>+ evidence: not required, has evidence</span>"
      "<span>· not required</span><span class=\"js\">Select a row to show its evidence."
      "</span></p>\n";
}

void append_matrix_head(std::string& out, const ReportDocument& document) {
  std::vector<std::string_view> ids;
  ids.reserve(document.requirements.size());
  for (const ReportRequirement& requirement : document.requirements) ids.push_back(requirement.id);
  const int id_rem = id_column_rem(ids);
  const double table_rem = std::min(id_rem, k_id_max_rem) + k_matrix_columns_rem +
                           k_stage_column_rem * static_cast<double>(document.stages.size());
  out += "<div class=\"" + box_classes(id_rem, table_rem);
  if (table_rem > k_printed_page_rem) out += " print-stack";
  out +=
      "\">\n<div class=\"matrix\" role=\"table\" aria-label=\"Requirements by stage\">\n"
      "<div class=\"head\" role=\"row\">";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> k_columns = {{
      {"id", "Requirement"},
      {"title", "Title"},
      {"type", "Type"},
      {"groups", "Groups"},
      {"priority", "Priority"},
  }};
  for (const auto& [key, label] : k_columns) {
    out += "<span role=\"columnheader\" data-sort=\"";
    out += key;
    out += "\"><button type=\"button\" class=\"sort\">";
    out += label;
    out += "</button></span>";
  }
  for (const std::string& stage : document.stages) {
    out += "<span role=\"columnheader\"";
    if (text_width_em(stage, true) > k_stage_heading_em) out += " class=\"turn\"";
    out += '>';
    append_html_text(out, stage);
    out += "</span>";
  }
  out += "</div>\n";
}

// What a stage cell shows: its class (the colour) and its text, so that the state never
// rests on colour alone.
struct CellState {
  std::string_view css_class;
  std::string_view text;
};

CellState cell_state(const ReportStage* stage) {
  if (stage != nullptr && stage->required) {
    if (stage->satisfied) return {"ok", "✓ satisfied"};
    return {"miss", "✗ missing"};
  }
  if (stage != nullptr && !stage->evidence.empty()) {
    return {"extra", "+ evidence"};
  }
  return {"none", "·"};
}

void append_stage_cell(std::string& out, const ReportStage* stage) {
  const CellState cell = cell_state(stage);
  out += "<span role=\"cell\" class=\"c ";
  out += cell.css_class;
  out += "\">";
  out += cell.text;
  out += "</span>";
}

void append_evidence(std::string& out, const ReportDocument& document, const HtmlOptions& options,
                     const ReportRequirement& requirement) {
  bool any = false;
  for (const std::string& name : document.stages) {
    const ReportStage* stage = find_stage(requirement, name);
    if (stage == nullptr || stage->evidence.empty()) continue;
    if (!any) out += "<dl class=\"evd\">";
    any = true;
    out += "<dt>";
    append_html_text(out, name);
    out += "</dt><dd><ul>";
    for (const ReportEvidence& item : stage->evidence) {
      out += "<li>";
      if (item.evidence.url) {
        const std::string& url = *item.evidence.url;
        out += "signoff ";
        append_link(out, is_http_url(url) ? std::optional<std::string>(url) : std::nullopt, url);
      } else {
        append_location(out, document, options, item.evidence.path, item.evidence.line);
        if (item.symbol) {
          out += " <code class=\"name\">";
          append_html_text(out, *item.symbol);
          out += "</code>";
        }
      }
      out += "</li>";
    }
    out += "</ul></dd>";
  }
  out += any ? "</dl>" : "<p class=\"empty\">No evidence.</p>";
}

void append_requirement(std::string& out, const ReportDocument& document,
                        const HtmlOptions& options, const ReportRequirement& requirement,
                        std::uint64_t finding_count) {
  std::string missing;
  for (const std::string& name : document.stages) {
    const ReportStage* stage = find_stage(requirement, name);
    if (stage == nullptr || !stage->required || stage->satisfied) continue;
    if (!missing.empty()) missing += ' ';
    missing += name;
  }
  std::string groups;
  for (const std::string& group : requirement.groups) {
    if (!groups.empty()) groups += ' ';
    groups += group;
  }

  out += "<div class=\"r\" role=\"rowgroup\"><div class=\"req\" role=\"row\"";
  if (is_html_id(requirement.id)) {
    out += " id=\"";
    append_html_text(out, requirement.id);
    out += '"';
  }
  out += " data-requirement=\"";
  append_html_text(out, requirement.id);
  out += "\" data-type=\"";
  append_html_text(out, requirement.type.value_or(""));
  out += "\" data-groups=\"";
  append_html_text(out, groups);
  out += "\" data-missing=\"";
  append_html_text(out, missing);
  out += "\" data-priority=\"";
  out += priority_name(requirement.priority);
  out += "\" data-complete=\"";
  out += requirement.complete ? "yes" : "no";
  out += "\" data-findings=\"" + std::to_string(finding_count) + "\">";

  out +=
      "<span role=\"rowheader\"><button type=\"button\" class=\"x\" aria-expanded=\"false\" "
      "aria-label=\"Evidence\"></button>";
  append_requirement_link(out, requirement.id);
  out += "</span><span role=\"cell\">";
  if (requirement.title) append_html_text(out, *requirement.title);
  out += "</span><span role=\"cell\">";
  if (requirement.type) append_html_text(out, *requirement.type);
  out += "</span><span role=\"cell\">";
  for (const std::string& group : requirement.groups) {
    out += "<span class=\"g\">";
    append_html_text(out, group);
    out += "</span> ";
  }
  out += "</span><span role=\"cell\" class=\"";
  out += priority_name(requirement.priority);
  out += "\">";
  out += priority_name(requirement.priority);
  out += "</span>";
  for (const std::string& name : document.stages) {
    append_stage_cell(out, find_stage(requirement, name));
  }
  out += "</div>\n<div class=\"ev\" role=\"row\"><div role=\"cell\" aria-colspan=\"" +
         std::to_string(5 + document.stages.size()) + "\">";
  append_evidence(out, document, options, requirement);
  out += "</div></div></div>\n";
}

// A matrix or findings list longer than `k_rows_unchunked` rows comes in chunks of
// `k_rows_per_chunk` rows, which the style sheet renders only near the window when the script
// runs: loading, sorting and filtering a large page then lay out the few chunks in view (on
// a page that is not too large, the script renders the others one at a time while the page
// is idle). A shorter list is laid out whole, so that its height never changes as it comes
// into view.
constexpr std::size_t k_rows_unchunked = 128;
constexpr std::size_t k_rows_per_chunk = 32;

// Opens a chunk before row `index` of `count` rows when one starts there, closing the one
// before it.
void append_chunk_break(std::string& out, std::size_t index, std::size_t count) {
  if (count <= k_rows_unchunked || index % k_rows_per_chunk != 0) return;
  if (index != 0) out += "</div>\n";
  out += "<div class=\"k\" role=\"none\">\n";
}

void append_matrix(std::string& out, const ReportDocument& document, const HtmlOptions& options) {
  std::map<std::string_view, std::uint64_t> finding_counts;
  for (const ReportFinding& finding : document.findings) {
    if (finding.finding.requirement_id) ++finding_counts[*finding.finding.requirement_id];
  }
  out += "<section class=\"requirements\">\n<h2>Requirements</h2>\n";
  append_filters(out, document);
  // What a filtered or sorted view shows, written by the script for the printed page, where
  // the controls are left out.
  out += "<p class=\"view\" hidden></p>\n";
  append_matrix_head(out, document);
  std::size_t index = 0;
  for (const ReportRequirement& requirement : document.requirements) {
    append_chunk_break(out, index++, document.requirements.size());
    const auto count = finding_counts.find(requirement.id);
    append_requirement(out, document, options, requirement,
                       count == finding_counts.end() ? 0 : count->second);
  }
  if (index > k_rows_unchunked) out += "</div>\n";
  out += "</div>\n</div>\n";
  if (document.requirements.empty()) out += "<p class=\"empty\">No requirements.</p>\n";
  out += "</section>\n";
}

// The findings, as rows of a grid like the matrix.
void append_findings(std::string& out, const ReportDocument& document, const HtmlOptions& options) {
  std::set<std::string_view> shown_ids;
  for (const ReportRequirement& requirement : document.requirements) {
    shown_ids.insert(requirement.id);
  }

  out += "<section class=\"findings\">\n<h2>Findings</h2>\n";
  if (document.findings.empty()) {
    out += "<p class=\"empty\">No findings.</p>\n</section>\n";
    return;
  }
  std::vector<std::string_view> ids;
  for (const ReportFinding& item : document.findings) {
    if (item.finding.requirement_id) ids.push_back(*item.finding.requirement_id);
  }
  const int id_rem = id_column_rem(ids);
  out += "<div class=\"" +
         box_classes(id_rem, std::min(id_rem, k_id_max_rem) + k_findings_columns_rem);
  out +=
      "\">\n<div class=\"flist\" role=\"table\" aria-label=\"Findings\">\n<div "
      "class=\"fhead\" "
      "role=\"row\"><span role=\"columnheader\">Severity</span><span role=\"columnheader\">"
      "Code</span><span role=\"columnheader\">Requirement</span><span role=\"columnheader\">"
      "Location</span><span role=\"columnheader\">Message</span></div>\n";
  std::size_t index = 0;
  for (const ReportFinding& item : document.findings) {
    append_chunk_break(out, index++, document.findings.size());
    const Finding& finding = item.finding;
    const std::string_view severity = priority_name(finding.severity);
    out += "<div class=\"f\" role=\"row\"><span role=\"cell\" class=\"";
    out += severity;
    out += "\">";
    out += severity;
    out += "</span><span role=\"cell\"><code>";
    append_html_text(out, finding.code);
    out += "</code></span><span role=\"cell\">";
    if (finding.requirement_id) {
      if (shown_ids.count(*finding.requirement_id) != 0) {
        append_requirement_link(out, *finding.requirement_id);
      } else {
        append_html_text(out, *finding.requirement_id);
      }
    }
    out += "</span><span role=\"cell\">";
    append_location(out, document, options, item.location.path, item.location.line);
    out += "</span><span role=\"cell\">";
    append_html_text(out, finding.message);
    out += "</span></div>\n";
  }
  if (index > k_rows_unchunked) out += "</div>\n";
  out += "</div>\n</div>\n</section>\n";
}

}  // namespace

// [impl->REQ-REPORT-HTML]
std::string render_html_report(const ReportDocument& document, const HtmlOptions& options) {
  const Totals totals = count_totals(document);
  std::string out;
  append_head(out, document);
  out += "<body>\n";
  append_header(out, document);
  append_summary(out, document, totals);
  append_matrix(out, document, options);
  append_findings(out, document, options);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace quillspan
