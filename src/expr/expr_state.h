// Program-wide values of the expression language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expr/value.h"

namespace vc::expr {

using FunctionRoutine = void (*)(Value& result);

struct FunctionEntry {
    std::string name;  // upper-cased, at most 10 characters
    FunctionRoutine routine = nullptr;
};

struct ExprState {
    // Evaluation under way: its stack and error number. Saved and restored
    // around every evaluation, so that a function may evaluate formulas.
    std::vector<Value>* stack = nullptr;
    int error = 0;

    std::vector<FunctionEntry> functions;  // ascending by name, at most 80
    bool libraryRegistered = false;

    // Currency facts for amounts in words; set by whoever loads currencies.
    bool bookIsEuro = false;
    bool nationalIsPound = false;

    // Last clock reading of TODAY and CURTIME, which give it as their result.
    std::uint16_t clockDate = 0;
    int clockMinutes = 0;
};

ExprState& Expr();
// A fresh program: the memory queries registered, nothing else.
void ResetExprState();

}  // namespace vc::expr
