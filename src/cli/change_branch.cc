// The `change compile` command branch. Not built yet: it ends with an error message until
// the branch itself lands.
#include "cli/branches.h"

namespace quillspan {

Result<CommandOutcome> run_change_compile_branch(const Compile& /*args*/,
                                                 const std::string& /*dir*/,
                                                 const HeldModel& /*held*/) {
  return unexpected("change compile is not built yet");
}

}  // namespace quillspan
