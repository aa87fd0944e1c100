// The right-click settings that outlive a statement.
#pragma once

namespace tesmark {

struct RightClick {
  bool enabled = true;  // `rmode`: 0 makes a right click do nothing
};

}  // namespace tesmark
