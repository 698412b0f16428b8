// The routines that RegisterLibrary enters into the function table, and the
// two memory queries.
#include "expr/functions_impl.h"

namespace vc::expr {

std::vector<LibraryFunction> LibraryFunctions() {
    std::vector<LibraryFunction> list;
    AddAggregateFunctions(list);
    AddLogicFunctions(list);
    AddStringFunctions(list);
    AddDateFunctions(list);
    AddMathFunctions(list);
    return list;
}

// FREEMEM and MAXFREE: the free memory of the original 16-bit heap.
void FnMemory(Value& result) {
    int n;
    if (!args::Count(0, 0, n)) return;
    SetNumber(result, 65520);
}

}  // namespace vc::expr
