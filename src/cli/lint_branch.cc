// The `lint` command branch. Not built yet: it ends with an error message until the branch
// itself lands.
#include "cli/branches.h"

namespace quillspan {

Result<CommandOutcome> run_lint_branch(const Lint& /*args*/, const std::string& /*dir*/) {
  return unexpected("lint is not built yet");
}

}  // namespace quillspan
