// Target actions (to be built).
#include "Project/method/target_actions.h"

namespace method {

void set_top() {}
void set_down() {}
void set_yop_p() {}
void kill() {}
void bin() {}

} // namespace method
