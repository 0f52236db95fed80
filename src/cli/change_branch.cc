// The `change compile` command branch: after a held manifest error, it compiles the contract
// of the named requirements from the held model, attaches each context file's tags to their
// enclosing code symbols, and renders the contract.
#include "change/contract.h"
#include "change/contract_output.h"
#include "cli/branches.h"
#include "trace/symbols.h"

namespace quillspan {

Result<CommandOutcome> run_change_compile_branch(const Compile& args, const std::string& dir,
                                                 const HeldModel& held) {
  if (!held) return unexpected(held.error());
  const TraceModel& model = *held;

  Result<ChangeContract> contract = compile_change_contract(model, args.ids);
  if (!contract) return unexpected(std::move(contract).error());
  resolve_tag_symbols(dir, model.scan_roots, model.scan_discovery, *contract);

  if (args.json) {
    return CommandOutcome{render_change_contract_json(*contract, model), ReportForm::json, 0};
  }
  return CommandOutcome{render_change_contract_text(*contract), ReportForm::text, 0};
}

}  // namespace quillspan
