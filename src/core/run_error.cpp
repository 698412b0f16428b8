#include "core/run_error.h"

namespace vc {

void RunError(int code) { throw RunTimeError(code); }

}  // namespace vc
