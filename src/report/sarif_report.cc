// Renders a report document as a SARIF 2.1.0 log: one run whose driver describes the finding
// codes that its results use, the invocation with its arguments, and one result per finding
// in document order. Every result points at a file and line relative to the top of the work
// tree (uriBaseId %SRCROOT%), so a code host can place it on a line of a pull request, and
// carries a fingerprint of what the finding is about, never of its line, so that the host
// tells findings apart and follows each across runs. A tag-carrying file that placement left
// without a judgement is a notification of the invocation, not a result: it names the file
// and why, and is nothing for a host to follow. Nothing of the machine or the moment goes in,
// so the same document always gives the same bytes.
#include "report/sarif_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

#include "output/json_text.h"
#include "util/fnv1a.h"
#include "util/uri.h"

namespace quillspan {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view k_schema = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr std::string_view k_source_root = "%SRCROOT%";
// The program whose invocation the log records.
constexpr std::string_view k_program = "quillspan-report";
// The key of the results' own fingerprint. Its version changes whenever what goes into the
// fingerprint changes, so that a host never compares values built in two ways.
constexpr std::string_view k_fingerprint_key = "quillspan/v1";

// What a code host shows about one finding code: a title, an explanation and what to do.
struct RuleText {
  std::string_view code;
  std::string_view short_description;
  std::string_view full_description;
  std::string_view help;
};

// One entry per finding code, in byte order of the codes (the order in which findings are
// sorted), which is also the order of the driver's rules.
constexpr std::array<RuleText, 6> k_rules = {{
    {finding_code::misplaced_tag, "A tag is not attached to an item that can carry its evidence.",
     "In a source file a tag must lie inside a code item or in the comment directly above one, "
     "and a unit or int tag must not attach to a value declaration; in Markdown only doc and "
     "custom-stage tags belong. The tag still counts as evidence, but it does not show which "
     "code carries the requirement.",
     "Move the tag into the function, type or test it stands for, or into the comment right "
     "above it, separated from it only by blank, comment or attribute lines; keep impl, unit "
     "and int tags out of Markdown. Setting enforce = \"off\" under [placement] in "
     "quillspan.toml turns this check off."},
    {finding_code::missing_stage, "A stage that a requirement requires has no evidence.",
     "The requirement lists this stage among its required stages, but no tag in a scanned file "
     "and no signoff in quillspan.toml gives evidence for it, so the requirement is incomplete. "
     "The result points at the requirement's entry in quillspan.toml.",
     "Add a tag such as [impl->REQ-ID] in a comment attached to the code, test or prose that "
     "carries the stage, or record a [[signoffs]] entry for it. If the requirement does not need "
     "the stage, change its required_stages."},
    {finding_code::parse_error, "A tag-shaped token does not match [stage->REQ-ID].",
     "A bracketed token starts like a tag, with a lower-case name before '->', but breaks its "
     "form: white space inside, a stage that is neither built in nor declared, or a malformed "
     "id. It counts as evidence for nothing.",
     "Write the tag as [stage->REQ-ID] without white space, with the stage doc, impl, unit, int "
     "or a stage declared under [stages], and an id of REQ- followed by groups of upper-case "
     "letters and digits joined by single hyphens, such as [impl->REQ-AUTH-1]."},
    {finding_code::requirement_quality, "A requirement's title breaks a rule for clear titles.",
     "The title has fewer than 3 or more than 25 words, holds the word 'and', holds a marker "
     "such as TBD or TODO, ends with 'etc.' or an ellipsis, or repeats the title of another "
     "requirement. Such a title rarely names one capability that can be traced and tested. "
     "The result points at the title in quillspan.toml.",
     "Rewrite the title as one short, specific statement of a single capability, and split a "
     "requirement that joins two capabilities with 'and' into two requirements."},
    {finding_code::scan_error, "A file or directory to be scanned for tags could not be read.",
     "A file of a kind that quillspan reads for tags could not be read or is not valid UTF-8, or "
     "a directory of a scan root could not be walked. Its tags were not collected, so evidence "
     "may be missing and malformed tags go unnoticed.",
     "Make the file readable and convert it to UTF-8, or leave it out of the scan with a "
     "pattern in exclude under [scan] in quillspan.toml."},
    {finding_code::undeclared_id, "A tag names a requirement that the manifest does not declare.",
     "A well-formed tag names a requirement id that quillspan.toml does not declare, so it "
     "counts as evidence for nothing. Usually the id is mistyped, or the requirement was renamed "
     "or removed.",
     "Correct the id in the tag, declare the requirement under [[requirements]] in "
     "quillspan.toml, or remove the tag if the requirement is gone."},
}};

Json text_object(std::string_view text) {
  Json object = Json::object();
  object["text"] = std::string(text);
  return object;
}

Json rule_json(const RuleText& rule) {
  Json object = Json::object();
  object["id"] = std::string(rule.code);
  object["shortDescription"] = text_object(rule.short_description);
  object["fullDescription"] = text_object(rule.full_description);
  object["help"] = text_object(rule.help);
  return object;
}

// The rules of the codes that `findings` use, in the fixed order of k_rules.
Json rules_json(const std::vector<ReportFinding>& findings) {
  std::set<std::string_view> used;
  for (const ReportFinding& entry : findings) used.insert(entry.finding.code);
  Json rules = Json::array();
  for (const RuleText& rule : k_rules) {
    if (used.count(rule.code) != 0) rules.push_back(rule_json(rule));
  }
  return rules;
}

std::string_view sarif_level(Priority severity) {
  switch (severity) {
    case Priority::must:
      return "error";
    case Priority::should:
      return "warning";
    case Priority::could:
      return "note";
  }
  return "error";
}

// The finding's message, led by the requirement id it names so that the annotation says
// which requirement it concerns.
std::string message_text(const Finding& finding) {
  if (!finding.requirement_id) return finding.message;
  return *finding.requirement_id + ": " + finding.message;
}

// The file at `path` (relative to the current directory) as a location names it: relative to
// the top of the work tree, under %SRCROOT%.
Json artifact_location_json(std::string_view path, const std::string& top_prefix) {
  Json artifact = Json::object();
  artifact["uri"] = percent_encode_path(top_prefix + std::string(path));
  artifact["uriBaseId"] = std::string(k_source_root);
  return artifact;
}

Json location_json(const ReportLocation& location, const std::string& top_prefix) {
  Json artifact = artifact_location_json(location.path, top_prefix);
  Json region = Json::object();
  region["startLine"] = location.line;
  Json physical = Json::object();
  physical["artifactLocation"] = std::move(artifact);
  physical["region"] = std::move(region);
  Json entry = Json::object();
  entry["physicalLocation"] = std::move(physical);
  return entry;
}

// Appends one part of a finding's identity: a mark for an absent part, or the length and the
// bytes of a present one, so that no two different lists of parts give the same text.
void append_identity_part(std::string& out, const std::optional<std::string_view>& part) {
  if (!part) {
    out += '-';
    return;
  }
  out += std::to_string(part->size());
  out += ':';
  out += *part;
}

std::optional<std::string_view> borrow(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// What a finding is about, whatever line it stands on: its code, requirement, stage and
// criterion, the path from the top of the work tree (a requirement's finding has the
// manifest's), and the definition its tag attaches to. The message stays out: it is worded
// for people, and some messages name a line.
std::string finding_identity(const ReportFinding& entry, const std::string& top_prefix) {
  const Finding& finding = entry.finding;
  std::string identity;
  append_identity_part(identity, finding.code);
  append_identity_part(identity, borrow(finding.requirement_id));
  append_identity_part(identity, borrow(finding.stage));
  append_identity_part(identity, borrow(finding.criterion));
  append_identity_part(identity, top_prefix + entry.location.path);
  append_identity_part(identity, borrow(entry.symbol));
  return identity;
}

// `value` as 16 lower-case hexadecimal digits.
std::string hex_digits(std::uint64_t value) {
  constexpr std::string_view k_digits = "0123456789abcdef";
  std::string hex(16, '0');
  for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit) {
    *digit = k_digits[value & 0xfU];
    value >>= 4U;
  }
  return hex;
}

// One fingerprint per finding, in document order: the FNV-1a 64 hash, as 16 hex digits, of its
// identity and of its rank among the findings of the same identity. Findings that differ only
// in their lines (two undeclared tags of one id in one file, say) are told apart by that rank,
// which follows the document order, that is the order of their lines; moving lines keeps it.
std::vector<std::string> finding_fingerprints(const std::vector<ReportFinding>& findings,
                                              const std::string& top_prefix) {
  std::unordered_map<std::string, std::uint64_t> seen;
  std::vector<std::string> fingerprints;
  fingerprints.reserve(findings.size());
  for (const ReportFinding& entry : findings) {
    std::string identity = finding_identity(entry, top_prefix);
    const std::uint64_t rank = ++seen[identity];
    append_identity_part(identity, std::to_string(rank));
    fingerprints.push_back(hex_digits(fnv1a_64(identity)));
  }
  return fingerprints;
}

Json result_json(const ReportFinding& entry, const std::string& top_prefix,
                 const std::string& fingerprint) {
  Json result = Json::object();
  result["ruleId"] = std::string(entry.finding.code);
  result["level"] = std::string(sarif_level(entry.finding.severity));
  result["message"] = text_object(message_text(entry.finding));
  result["locations"] = Json::array({location_json(entry.location, top_prefix)});
  result["partialFingerprints"] = Json::object({{std::string(k_fingerprint_key), fingerprint}});
  return result;
}

// `argument` as a POSIX shell reads it back: as is when it holds only characters that the
// shell takes literally, else between single quotes (a quote inside written as '\'').
std::string shell_word(std::string_view argument) {
  const auto is_plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_./:=@%+,").find(c) != std::string_view::npos;
  };
  if (!argument.empty() && std::all_of(argument.begin(), argument.end(), is_plain)) {
    return std::string(argument);
  }
  std::string word = "'";
  for (const char c : argument) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

// The note that a file's tags were not judged for placement, and why; it points at the whole
// file, as no line is at fault.
Json unjudged_notification_json(const UnjudgedFile& file, const std::string& top_prefix) {
  Json physical = Json::object();
  physical["artifactLocation"] = artifact_location_json(file.path, top_prefix);
  Json location = Json::object();
  location["physicalLocation"] = std::move(physical);
  Json notification = Json::object();
  notification["level"] = "note";
  notification["message"] = text_object("The tags of this file were not placement-judged: " +
                                        std::string(unjudged_reason_text(file.reason)) + ".");
  notification["locations"] = Json::array({std::move(location)});
  return notification;
}

// The one invocation of the run: the arguments as given, and the command line that repeats it,
// with a notification for each file left without a placement judgement. A log is written only
// by a run that succeeded.
Json invocation_json(const ReportDocument& document) {
  std::string command_line(k_program);
  for (const std::string& argument : document.arguments) command_line += ' ' + shell_word(argument);
  Json invocation = Json::object();
  invocation["commandLine"] = std::move(command_line);
  invocation["arguments"] = document.arguments;
  invocation["executionSuccessful"] = true;
  if (!document.unjudged.empty()) {
    Json notifications = Json::array();
    for (const UnjudgedFile& file : document.unjudged) {
      notifications.push_back(unjudged_notification_json(file, document.top_prefix));
    }
    invocation["toolExecutionNotifications"] = std::move(notifications);
  }
  return invocation;
}

}  // namespace

// [impl->REQ-REPORT-SARIF]
std::string render_sarif_report(const ReportDocument& document) {
  Json driver = Json::object();
  driver["name"] = document.tool_name;
  driver["version"] = document.tool_version;
  driver["rules"] = rules_json(document.findings);

  const std::vector<std::string> fingerprints =
      finding_fingerprints(document.findings, document.top_prefix);
  Json results = Json::array();
  for (std::size_t i = 0; i < document.findings.size(); ++i) {
    results.push_back(result_json(document.findings[i], document.top_prefix, fingerprints[i]));
  }

  Json run = Json::object();
  run["tool"] = Json::object({{"driver", std::move(driver)}});
  run["invocations"] = Json::array({invocation_json(document)});
  run["results"] = std::move(results);

  Json log = Json::object();
  log["$schema"] = std::string(k_schema);
  log["version"] = "2.1.0";
  log["runs"] = Json::array({std::move(run)});
  return dump_json(log, "serialize SARIF report") + "\n";
}

}  // namespace quillspan
