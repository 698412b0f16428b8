// The table of built-in functions: at most 80 entries in ascending order of
// name, searched by halving for the leftmost equal name.
#include <algorithm>

#include "expr/formula.h"
#include "expr/functions.h"
#include "expr/functions_impl.h"

namespace vc::expr {

namespace {

// Registers function routines and finds them by name; both go through LowerBound on the list in
// ExprState, so the lookup relies on the order that inserting keeps.
constexpr std::size_t kMaxFunctions = 80;
constexpr std::size_t kMaxFunctionName = 10;

auto LowerBound(std::string_view name) {
    auto& table = Expr().functions;
    return std::lower_bound(table.begin(), table.end(), name,
                            [](const FunctionEntry& e, std::string_view n) { return e.name < n; });
}

}  // namespace

bool RegisterFunction(std::string_view name, FunctionRoutine routine) {
    auto& table = Expr().functions;
    if (table.size() >= kMaxFunctions) return false;
    const std::string key = UpperName(name.substr(0, kMaxFunctionName));
    // Inserted before an equal name, the new entry becomes the one FindFunction meets; the old one
    // stays and still counts towards the 80.
    table.insert(LowerBound(key), FunctionEntry{key, routine});
    return true;
}

FunctionRoutine FindFunction(std::string_view name) {
    auto& table = Expr().functions;
    auto it = LowerBound(name);
    // LowerBound gives the next greater name when there is no match, hence the comparison.
    return (it != table.end() && it->name == name) ? it->routine : nullptr;
}

void RegisterMemoryQueries() {
    if (!Expr().functions.empty()) return;
    if (RegisterFunction("FREEMEM", FnMemory)) RegisterFunction("MAXFREE", FnMemory);
}

void RegisterLibrary() {
    if (Expr().libraryRegistered) return;
    // A second pass would insert the entries again.
    Expr().libraryRegistered = true;
    for (const LibraryFunction& f : LibraryFunctions()) RegisterFunction(f.name, f.routine);
}

}  // namespace vc::expr
