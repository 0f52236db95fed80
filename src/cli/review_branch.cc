// The `review` command branch. Not built yet: it ends with an error message until the branch
// itself lands.
#include "cli/branches.h"

namespace quillspan {

Result<CommandOutcome> run_review_branch(const Review& /*args*/, const std::string& /*dir*/,
                                         HeldModel& /*held*/) {
  return unexpected("review is not built yet");
}

}  // namespace quillspan
