// The built-in functions of formulas, the table they are found in, and the
// amount in Greek words.
#pragma once

#include <string>
#include <string_view>

#include "expr/expr_state.h"
#include "expr/value.h"

namespace vc::expr {

// Adds a function (name upper-cased and cut to 10 characters). A later
// registration of a name hides the earlier one. False when the table is full
// (80 entries).
bool RegisterFunction(std::string_view name, FunctionRoutine routine);
// The routine of a name, or nullptr.
FunctionRoutine FindFunction(std::string_view name);
// Registers every built-in function except FREEMEM and MAXFREE; the program
// calls it once at start-up (a second call does nothing).
void RegisterLibrary();
// FREEMEM and MAXFREE, registered while the table is still empty (done by
// ResetExprState, as at program load).
void RegisterMemoryQueries();

// The currency facts that AmountInWords follows: whether the book currency
// is the euro, and whether the national currency is the pound (else the
// drachma). Set by whoever loads the currencies.
void SetAmountCurrency(bool bookIsEuro, bool nationalIsPound);

// An amount in Greek capitals, nominative or genitive; with money, with the
// currency word (and the cents in words for currencies with cents), else
// with the word for pieces. At most 255 characters.
std::string AmountInWords(double amount, bool money, bool nominative);
// The Greek name of a month 1 to 12 (nominative or genitive); empty otherwise.
std::string MonthName(int month, bool nominative);

}  // namespace vc::expr
