// The expression language: formulas compiled into postfix token lists and
// evaluated against the names a caller resolves.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "expr/value.h"

namespace vc::expr {

// Answers a name token (type Name) or a "[" call token (type BracketCall;
// its arguments and their count are on the evaluation stack): replaces the
// token by its value (Number, String or Date), may pop arguments with
// PopValue and may set the error number with SetError. Returns whether the
// name is known.
using Resolver = std::function<bool(Value& token)>;

// Compiles text into formula (replacing what it held). Gives 0 or the number
// of a compilation error (CompileErrorText). The kind is carried into the
// compilation of function arguments and has no other effect.
int CompileFormula(std::string_view text, int kind, Formula& formula);

// Evaluates a compiled formula; the result is rounded to the given decimals.
// Gives 0 or the number of an evaluation error (EvaluationErrorText).
int EvaluateFormula(const Formula& formula, int decimals, double& result, const Resolver& resolver);

void FreeFormula(Formula& formula);

std::string CompileErrorText(int number);
std::string EvaluationErrorText(int number);

// The argument separator: "," unless the decimal separator is "," too, then
// ";". A ";" always separates arguments as well.
char ArgumentSeparator();

// Upper-casing of names: Latin and Greek letters to capitals, accented Greek
// letters to the unaccented capitals.
std::string UpperName(std::string_view s);

// The evaluation stack of the evaluation under way, for functions and
// resolvers. PopValue gives false and sets error 1 when the stack is empty.
bool PopValue(Value& out);
void PushValue(Value v);
// The error number of the evaluation under way (0 = none).
int Error();
void SetError(int number);

}  // namespace vc::expr
