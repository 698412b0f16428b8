/*
 * Wraps exit codes in the exceptions that carry them to RunMain.
 */
#include "core/run_error.h"

namespace vc {

void RunError(int code) { throw RunTimeError(code); }

void EndProgram(int code) { throw ProgramExit(code); }

}  // namespace vc
