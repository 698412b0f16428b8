// EvaluateFormula: runs a postfix token list on an evaluation stack.
#include <cmath>
#include <new>
#include <vector>

#include "console/file_spec.h"
#include "convert/dates.h"
#include "convert/numbers.h"
#include "expr/expr_state.h"
#include "expr/formula.h"
#include "expr/functions.h"

namespace vc::expr {

namespace {

// Evaluates a compiled list from left to right: operands are pushed, operators and functions
// replace the values on top by their result, and the one value left is the answer. EvaluateFormula
// puts its own vector into the shared ExprState, so that function routines and the resolver work
// on it through PopValue and report through SetError. A failure travels as an EvalFailure and
// becomes the returned number in EvaluateFormula, which then also puts back the former stack and
// error number.
struct EvalFailure {
    int code;
};

// Values within 1e-10 of zero count as false, so small rounding remains do not read as true.
bool Truth(double x) { return std::fabs(x) > 1e-10; }

// A number past the range of a double (or no number at all) is the
// mathematical error, as a product of too large factors is.
double Finite(double x) {
    if (!std::isfinite(x)) throw EvalFailure{4};
    return x;
}

Value Pop() {
    Value v;
    if (!PopValue(v)) throw EvalFailure{1};
    return v;
}

// "&" on strings: every position of the mask that is not "*" holds the same
// character in the left string.
bool MatchesMask(const std::string& s, const std::string& mask) {
    // A mask longer than the string matches only if its surplus is all "*"; a longer string is
    // accepted: 'ABCD' & 'A*' is true.
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i] != '*' && (i >= s.size() || s[i] != mask[i])) return false;
    return true;
}

// "*" on strings: the characters of the left string where the mask does not
// hold "*".
std::string SelectByMask(const std::string& s, const std::string& mask) {
    std::string out;
    // 'ABCD' * '*X*X' gives 'BD'; characters beyond the shorter of the two are dropped.
    for (std::size_t i = 0; i < s.size() && i < mask.size(); ++i)
        if (mask[i] != '*') out += s[i];
    return out;
}

bool Compare(char op, int c) {
    switch (op) {
        case '\\':
            return c != 0;
        case '=':
            return c == 0;
        case '<':
            return c < 0;
        case '>':
            return c > 0;
        case '!':
            return c <= 0;
        case '$':
            return c >= 0;
        default:
            throw EvalFailure{3};
    }
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

double Unary(char op, const Value& x) {
    if (x.type != VType::Number) throw EvalFailure{3};
    switch (op) {
        case '%':
            return x.number / 100;
        case '-':
            return -x.number;
        case '~':
            return Truth(x.number) ? 0 : 1;
        default:
            throw EvalFailure{3};
    }
}

// The result comes back in one of two ways: a string in out, or a number as the return value.
// ApplyOperator tells them apart by the type of out, so out must not come in as a String.
double StringBinary(char op, const Value& l, const Value& r, Value& out) {
    switch (op) {
        case '&':
            return MatchesMask(l.text, r.text) ? 1 : 0;
        case '+':
            out = Value::Str(l.text + r.text);
            return 0;
        case '*':
            out = Value::Str(SelectByMask(l.text, r.text));
            return 0;
        case '^':
        case '-':
        case '/':
            throw EvalFailure{3};
        default:
            return Compare(op, console::CompareCollated(l.text, r.text)) ? 1 : 0;
    }
}

double NumberBinary(char op, double l, double r) {
    switch (op) {
        // "^" is a logical or here, not a power: 2^3 gives 1.
        case '^':
            return (Truth(l) || Truth(r)) ? 1 : 0;
        case '&':
            return (Truth(l) && Truth(r)) ? 1 : 0;
        case '+':
            return Finite(l + r);
        case '-':
            return Finite(l - r);
        case '*':
            // Factors below 1e100 keep the product finite; written as a negation, the test also
            // refuses a NaN.
            if (!(std::fabs(l) < 1e100 && std::fabs(r) < 1e100)) throw EvalFailure{4};
            return l * r;
        case '/':
            if (!(std::fabs(r) > 1e-10)) throw EvalFailure{4};
            return Finite(l / r);
        default:
            return Compare(op, Sign(l - r)) ? 1 : 0;
    }
}

void ApplyOperator(const Value& token) {
    // The right operand was pushed last: for 8-3 the first pop gives 3.
    const Value right = Pop();
    if (token.type == VType::OpUnary) {
        PushValue(Value::Num(Unary(token.op, right)));
        return;
    }
    const Value left = Pop();
    if (left.type != right.type) throw EvalFailure{2};
    if (left.type == VType::String) {
        Value out;
        const double x = StringBinary(token.op, left, right, out);
        PushValue(out.type == VType::String ? std::move(out) : Value::Num(x));
        return;
    }
    if (left.type != VType::Number) throw EvalFailure{2};
    PushValue(Value::Num(NumberBinary(token.op, left.number, right.number)));
}

void CallFunction(const Value& token) {
    const FunctionRoutine routine = FindFunction(token.text);
    if (routine == nullptr) throw EvalFailure{6};
    // The copy carries the name in its text, which lets a routine registered under several names
    // see which one was called.
    Value result = token;
    // Cleared so that the number read after the call is the routine's own.
    SetError(0);
    routine(result);
    if (Error() != 0) throw EvalFailure{Error()};
    if (result.type == VType::Number) Finite(result.number);
    if (result.type == VType::String && result.text.size() > kMaxValueText) result.text.resize(kMaxValueText);
    PushValue(std::move(result));
}

void ResolveName(const Value& token, const Resolver& resolver) {
    if (!resolver) throw EvalFailure{5};
    Value answer = token;
    SetError(0);
    const bool known = resolver(answer);
    // Tested before the error number: an unknown name gives 5 whatever the resolver set.
    if (!known) throw EvalFailure{5};
    if (Error() != 0) throw EvalFailure{Error()};
    if (answer.type == VType::Number) Finite(answer.number);
    if (answer.type == VType::String && answer.text.size() > kMaxValueText) answer.text.resize(kMaxValueText);
    if (answer.type == VType::Date) {
        // The range is checked before the conversion to long, which is undefined for a double that
        // does not fit; a NaN also becomes 0 here.
        const double packed = std::fabs(answer.number) < 65536 ? answer.number : 0;
        answer = Value::Num(static_cast<double>(
            convert::DayNumber(static_cast<convert::PackedDate>(static_cast<long>(packed) & 0xFFFF))));
    }
    PushValue(std::move(answer));
}

double Run(const Formula& formula, const Resolver& resolver, std::vector<Value>& stack) {
    for (const Value& token : formula.tokens) {
        switch (token.type) {
            case VType::OpLogical:
            case VType::OpCompare:
            case VType::OpArithmetic:
            case VType::OpUnary:
                ApplyOperator(token);
                break;
            case VType::Number:
                Finite(token.number);
                PushValue(token);
                break;
            case VType::String:
            case VType::ArgCount:
                PushValue(token);
                break;
            case VType::Marker:
                break;
            case VType::Call:
                CallFunction(token);
                break;
            case VType::Name:
            case VType::BracketCall:
                ResolveName(token, resolver);
                break;
            default:
                throw EvalFailure{10};
        }
    }
    if (stack.empty()) throw EvalFailure{1};
    if (stack.size() > 1) throw EvalFailure{7};
    // A formula must end in a number: 'a'+'b' runs through but gives 10.
    if (stack.back().type != VType::Number) throw EvalFailure{10};
    return stack.back().number;
}

}  // namespace

int EvaluateFormula(const Formula& formula, int decimals, double& result, const Resolver& resolver) {
    ExprState& st = Expr();
    // A routine or resolver may evaluate another formula meanwhile; saving the state lets the
    // outer evaluation carry on.
    std::vector<Value>* const savedStack = st.stack;
    const int savedError = st.error;
    std::vector<Value> stack;
    st.stack = &stack;
    st.error = 0;
    int code = 0;
    try {
        result = Finite(convert::RoundTo(Run(formula, resolver, stack), decimals));
    } catch (const EvalFailure& f) {
        code = f.code;
    } catch (const std::bad_alloc&) {
        code = 9;
    }
    if (code != 0) result = 0;
    // Without this, st.stack would still point at the local vector after the return.
    st.stack = savedStack;
    st.error = savedError;
    return code;
}

}  // namespace vc::expr
