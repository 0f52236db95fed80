#include "cli/report_run.h"

namespace quillspan {

ProcessOutcome report_cli_main(const std::vector<std::string>& /*args*/) { return {"", "", 0}; }

}  // namespace quillspan
