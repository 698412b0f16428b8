// Program-wide values of the expression language and the evaluation stack
// that functions and resolvers work on.
#include "expr/expr_state.h"

#include "expr/formula.h"
#include "expr/functions.h"

namespace vc::expr {

namespace {
ExprState g_state;
}

ExprState& Expr() { return g_state; }

void ResetExprState() {
    g_state = ExprState{};
    RegisterMemoryQueries();
}

bool PopValue(Value& out) {
    if (g_state.stack == nullptr || g_state.stack->empty()) {
        g_state.error = 1;
        return false;
    }
    out = std::move(g_state.stack->back());
    g_state.stack->pop_back();
    return true;
}

void PushValue(Value v) {
    if (g_state.stack != nullptr) g_state.stack->push_back(std::move(v));
}

int Error() { return g_state.error; }
void SetError(int number) { g_state.error = number; }

}  // namespace vc::expr
