/*
 * Keeps one program state; a reset assigns defaults in place, so references already handed out
 * stay valid.
 */
#include "program/program_state.h"

namespace vc::program {

namespace {
ProgramState g_program;
}

ProgramState& Program() { return g_program; }
void ResetProgram() { g_program = ProgramState{}; }

}  // namespace vc::program
