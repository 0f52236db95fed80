// Renders a change contract. The JSON document keeps its members in the order written here,
// except for the targets: they are the trace report's requirement objects, read back as a
// generic JSON value whose objects keep their keys sorted, so the targets come out with
// their members in byte-wise key order. The text report is a fixed line layout.

#include "change/contract_output.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "output/json_text.h"
#include "output/trace_json.h"
#include "util/invariant.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

using OrderedJson = nlohmann::ordered_json;

// The requirement objects of the trace report of the targets, members sorted by key.
OrderedJson target_objects(const ChangeContract& contract, const TraceModel& model) {
  std::vector<const TraceRow*> rows;
  rows.reserve(contract.targets.size());
  for (const TraceRow& target : contract.targets) rows.push_back(&target);
  const std::string report = render_trace_report_json(model, rows, {}, std::nullopt);

  const nlohmann::json parsed = nlohmann::json::parse(report, nullptr, false);
  if (parsed.is_discarded()) invariant_failure("kernel JSON parses");
  const auto requirements = parsed.find("requirements");
  if (requirements == parsed.end() || !requirements->is_array()) return OrderedJson::array();
  // A sorted value dumped and read back into the insertion-ordered type keeps its order.
  return OrderedJson::parse(requirements->dump());
}

OrderedJson write_contract_summary_json(const ChangeContract& contract) {
  std::uint64_t unsatisfied = 0;
  for (const Obligation& obligation : contract.obligations) {
    if (!obligation.satisfied) ++unsatisfied;
  }
  OrderedJson summary = OrderedJson::object();
  summary["targetCount"] = std::uint64_t{contract.targets.size()};
  summary["relatedCount"] = std::uint64_t{contract.related.size()};
  summary["obligationCount"] = std::uint64_t{contract.obligations.size()};
  summary["unsatisfiedObligationCount"] = unsatisfied;
  summary["contextFileCount"] = std::uint64_t{contract.context_files.size()};
  summary["findingCount"] = std::uint64_t{contract.findings.size()};
  return summary;
}

OrderedJson write_contract_evidence_json(const Evidence& evidence) {
  OrderedJson object = OrderedJson::object();
  if (evidence.is_signoff()) {
    object["url"] = *evidence.url;
  } else {
    object["path"] = evidence.path;
    object["line"] = evidence.line;
  }
  return object;
}

OrderedJson write_obligation_json(const Obligation& obligation) {
  OrderedJson object = OrderedJson::object();
  object["requirementId"] = obligation.requirement_id;
  object["stage"] = obligation.stage;
  object["satisfied"] = obligation.satisfied;
  object["evidence"] = OrderedJson::array();
  for (const Evidence& evidence : obligation.evidence) {
    object["evidence"].push_back(write_contract_evidence_json(evidence));
  }
  return object;
}

OrderedJson write_related_json(const RelatedRequirement& related) {
  OrderedJson object = OrderedJson::object();
  object["id"] = related.id;
  if (related.title.has_value()) object["title"] = *related.title;
  object["sharedFiles"] = related.shared_files;
  return object;
}

OrderedJson write_tag_annotation_json(const TagAnnotation& tag) {
  OrderedJson object = OrderedJson::object();
  object["requirementId"] = tag.requirement_id;
  object["stage"] = tag.stage;
  object["line"] = tag.line;
  if (tag.enclosing_symbol.has_value()) object["enclosingSymbol"] = *tag.enclosing_symbol;
  return object;
}

OrderedJson write_context_file_json(const ContextFile& file) {
  OrderedJson object = OrderedJson::object();
  object["path"] = file.path;
  if (file.resolution.has_value()) object["resolution"] = std::string(*file.resolution);
  object["tags"] = OrderedJson::array();
  for (const TagAnnotation& tag : file.tags) {
    object["tags"].push_back(write_tag_annotation_json(tag));
  }
  return object;
}

// A contract finding never carries a criterion or a suggested revision.
OrderedJson write_contract_finding_json(const Finding& finding) {
  OrderedJson object = OrderedJson::object();
  object["code"] = std::string(finding.code);
  object["severity"] = std::string(priority_name(finding.severity));
  if (finding.requirement_id.has_value()) object["requirementId"] = *finding.requirement_id;
  if (finding.stage.has_value()) object["stage"] = *finding.stage;
  if (finding.path.has_value()) object["path"] = *finding.path;
  if (finding.line.has_value()) object["line"] = *finding.line;
  object["message"] = finding.message;
  return object;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

// The stage name left-aligned in a field of at least six characters.
std::string padded_stage(const std::string& stage) {
  const std::size_t width = utf8::count_chars(stage);
  return width >= 6 ? stage : stage + std::string(6 - width, ' ');
}

std::string finding_location(const Finding& finding) {
  std::string text(finding.code);
  if (finding.path.has_value()) {
    text += ' ';
    text += *finding.path;
    if (finding.line.has_value()) text += ':' + std::to_string(*finding.line);
  }
  if (finding.requirement_id.has_value()) text += ' ' + *finding.requirement_id;
  return text;
}

}  // namespace

std::vector<std::string> evidence_texts(const std::vector<Evidence>& evidence) {
  std::vector<std::string> texts;
  texts.reserve(evidence.size());
  for (const Evidence& item : evidence) {
    texts.push_back(item.is_signoff() ? *item.url : item.path + ':' + std::to_string(item.line));
  }
  return texts;
}

// [impl->REQ-CHANGE-COMPILE]
std::string render_change_contract_json(const ChangeContract& contract, const TraceModel& model) {
  OrderedJson document = OrderedJson::object();
  document["schemaVersion"] = 1;
  document["kind"] = "changeContract";
  document["summary"] = write_contract_summary_json(contract);
  document["targets"] = target_objects(contract, model);
  document["obligations"] = OrderedJson::array();
  for (const Obligation& obligation : contract.obligations) {
    document["obligations"].push_back(write_obligation_json(obligation));
  }
  document["related"] = OrderedJson::array();
  for (const RelatedRequirement& related : contract.related) {
    document["related"].push_back(write_related_json(related));
  }
  document["contextFiles"] = OrderedJson::array();
  for (const ContextFile& file : contract.context_files) {
    document["contextFiles"].push_back(write_context_file_json(file));
  }
  document["annotations"] = OrderedJson::array();
  document["findings"] = OrderedJson::array();
  for (const Finding& finding : contract.findings) {
    document["findings"].push_back(write_contract_finding_json(finding));
  }
  return dump_json(document, "serialize change contract");
}

// [impl->REQ-CHANGE-COMPILE]
std::string render_change_contract_text(const ChangeContract& contract) {
  std::uint64_t unsatisfied = 0;
  for (const Obligation& obligation : contract.obligations) {
    if (!obligation.satisfied) ++unsatisfied;
  }
  std::string out = "Change Contract: " + std::to_string(contract.targets.size()) + " target(s), " +
                    std::to_string(contract.obligations.size()) + " obligation(s) (" +
                    std::to_string(unsatisfied) + " unsatisfied), " +
                    std::to_string(contract.related.size()) + " related, " +
                    std::to_string(contract.context_files.size()) + " context file(s), " +
                    std::to_string(contract.findings.size()) + " finding(s)\n";

  for (const TraceRow& target : contract.targets) {
    out += "\nTarget " + target.id;
    if (target.title.has_value()) out += " \u2014 " + *target.title;
    out += '\n';
    for (const Obligation& obligation : contract.obligations) {
      if (obligation.requirement_id != target.id) continue;
      out += obligation.satisfied ? "  ok      " : "  MISSING ";
      out += padded_stage(obligation.stage) + ' ' +
             join(evidence_texts(obligation.evidence), ", ") + '\n';
    }
  }

  if (!contract.related.empty()) {
    out += "\nRelated (share evidence files with a target):\n";
    for (const RelatedRequirement& related : contract.related) {
      out += "  " + related.id + " via " + join(related.shared_files, ", ") + '\n';
    }
  }

  if (!contract.context_files.empty()) {
    out += "\nContext files:\n";
    for (const ContextFile& file : contract.context_files) {
      out += "  " + file.path + '\n';
      for (const TagAnnotation& tag : file.tags) {
        out += "    line " + std::to_string(tag.line) + ": [" + tag.stage + "->" +
               tag.requirement_id + ']';
        if (tag.enclosing_symbol.has_value()) out += " in " + *tag.enclosing_symbol;
        out += '\n';
      }
    }
  }

  if (!contract.findings.empty()) {
    out += "\nFindings:\n";
    for (const Finding& finding : contract.findings) {
      out += "  " + finding_location(finding) + " \u2014 " + finding.message + '\n';
    }
  }
  return out;
}

}  // namespace quillspan
