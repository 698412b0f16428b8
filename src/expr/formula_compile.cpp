// CompileFormula: infix text to a postfix token list, with an operator stack
// of at most 50 entries. Function arguments are compiled by a nested
// compiler into the same list.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "convert/dates.h"
#include "convert/numbers.h"
#include "convert/system_link.h"
#include "expr/formula.h"

namespace vc::expr {

namespace {

// Turns infix text into a postfix token list by operator priority. CompileFormula first shrinks
// the two-character comparisons to one character, then a Compiler reads operand and operator in
// pairs: the operand goes to the list, the operator waits on a stack until one of no higher
// priority follows. The arguments of a call go through a nested Compiler that appends to the same
// list but has its own stack and operand count. A failure is thrown as a CompileFailure, which
// CompileFormula turns into the returned number after emptying the list.
constexpr std::size_t kOperatorStackSize = 50;
// Deepest nesting of function calls; deeper formulas are "too complex".
constexpr int kMaxCallDepth = 200;

struct CompileFailure {
    int code;
};

struct Operator {
    char ch;
    VType cls;
    std::uint8_t priority;
};

// A higher priority binds tighter: 2+3*4 becomes 2 3 4 * +. Brackets and separators have 0, below
// the real operators, so an operator never pops a "(" while a closing bracket empties the stack
// down to it.
Operator OperatorOf(char c) {
    switch (c) {
        case '^':
            return {c, VType::OpLogical, 1};
        case '&':
            return {c, VType::OpLogical, 2};
        case '\\':
        case '=':
        case '<':
        case '>':
        case '!':
        case '$':
            return {c, VType::OpCompare, 3};
        case '+':
        case '-':
            return {c, VType::OpArithmetic, 4};
        case '*':
        case '/':
            return {c, VType::OpArithmetic, 5};
        case '%':
            return {c, VType::OpUnary, 6};
        case '~':
            return {c, VType::OpUnary, 7};
        default:
            return {c, VType::OpUnary, 0};  // ( ) [ ] and the separators
    }
}

std::string ReplaceAll(std::string s, std::string_view from, char to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
        s.replace(p, from.size(), 1, to);
    return s;
}

class Compiler {
public:
    Compiler(std::string text, int kind, std::vector<Value>& out, int depth)
        : text_(std::move(text)), kind_(kind), out_(out), depth_(depth) {
        // The added ")" closes the "(" that Run pushes first, and gives the last operand an
        // operator to end at.
        text_ += ')';
        separator_ = ArgumentSeparator();
    }

    void Run() {
        if (depth_ > kMaxCallDepth) throw CompileFailure{1};
        Push(OperatorOf('('));
        while (pos_ < text_.size()) {
            std::string token;
            char op = ReadToken(token);
            // A minus with no operand before it is a sign, except after ")", as in (3)-2. Since
            // last_ starts at 0, a leading minus is a sign too.
            const bool unary = op == '-' && token.empty() && last_ != ')';
            if (!token.empty()) {
                out_.push_back(Operand(token, op));
                ++operands_;
            }
            // One value per argument is taken off here, so the final test expects 1 for a whole
            // argument list too; an empty argument, as in 1,,2, leaves 0 and fails there.
            if (IsSeparator(op)) --operands_;
            Operator o = OperatorOf(op);
            if (unary) o = {'-', VType::OpUnary, 15};
            Settle(o);
            last_ = op;
        }
        // "(1" leaves a "(" on the stack and ends here; a surplus ")" has already failed in Top
        // with 3.
        if (!stack_.empty()) throw CompileFailure{6};
        if (operands_ != 1) throw CompileFailure{7};
    }

private:
    bool IsSeparator(char c) const { return c == ';' || c == separator_; }
    bool IsDelimiter(char c) const {
        if (c == ',') return separator_ == ',';
        return std::string_view("()[]^&\\=<>!$+-*/%~;").find(c) != std::string_view::npos;
    }
    static bool IsQuote(char c) { return c == '\'' || c == '"'; }

    void Push(Operator o) {
        if (stack_.size() >= kOperatorStackSize) throw CompileFailure{1};
        stack_.push_back(o);
    }
    Operator Pop() {
        if (stack_.empty()) throw CompileFailure{2};
        Operator o = stack_.back();
        stack_.pop_back();
        return o;
    }
    const Operator& Top() const {
        if (stack_.empty()) throw CompileFailure{3};
        return stack_.back();
    }

    void AppendOperator(const Operator& o) {
        Value v;
        v.type = o.cls;
        v.op = o.ch;
        v.priority = o.priority;
        out_.push_back(std::move(v));
    }

    // "(" is pushed; any other operator first moves the stacked operators of
    // at least its priority to the list. Reaching a "(" ends that: the "(" is
    // dropped, and a separator opens the next argument with a new one.
    void Settle(const Operator& o) {
        if (o.ch == '(') {
            Push(o);
            return;
        }
        // Taking equal priorities off too makes operators group from the left: 8-3-2 becomes 8 3 -
        // 2 -.
        while (Top().priority >= o.priority) {
            const Operator e = Pop();
            if (e.ch == '(') {
                if (IsSeparator(o.ch)) Push(OperatorOf('('));
                return;
            }
            AppendOperator(e);
            // A binary operator turns two values into one; a unary one leaves the count as it is.
            if (e.cls != VType::OpUnary) --operands_;
        }
        if (o.ch != ')') Push(o);
    }

    // The text up to the next operator outside a literal (trailing blanks
    // cut) and that operator.
    char ReadToken(std::string& token) {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        const std::size_t start = pos_;
        bool literal = false;
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (IsQuote(c))
                literal = !literal;
            else if (!literal && IsDelimiter(c))
                break;
        }
        // Since the text ends in ")", running off its end means that a literal was never closed.
        if (pos_ >= text_.size()) throw CompileFailure{8};
        std::size_t end = pos_;
        while (end > start && text_[end - 1] == ' ') --end;
        token = text_.substr(start, end - start);
        return text_[pos_++];
    }

    // Classifies the token by its first character, so it must not be empty; Run checks that. For a
    // call it also changes op, the operator that Run settles next.
    Value Operand(const std::string& token, char& op) {
        const char c = token[0];
        if ((c >= '0' && c <= '9') || c == '.' || c == convert::DecimalSeparator()) {
            const convert::ParsedNumber x = convert::ParseNumber(token, -1);
            if (!x.valid) throw CompileFailure{7};
            return Value::Num(x.value);
        }
        if (c == '\'') {
            if (token.size() < 2 || token.back() != '\'') throw CompileFailure{4};
            return Value::Str(std::string_view(token).substr(1, token.size() - 2));
        }
        if (c == '"') return DateLiteral(token);
        if (op == '(' || op == '[') {
            Value call = FunctionCall(token, op);
            // The call's closing bracket is already consumed; reporting ")" makes Settle drop the
            // "(" that FunctionCall pushed, and makes a minus after the call binary.
            op = ')';
            return call;
        }
        Value name;
        name.type = VType::Name;
        name.text = UpperName(token).substr(0, kMaxValueText);
        return name;
    }

    // Gives a plain number, so that dates and times can be used in arithmetic: minutes for five
    // characters with a colon in the middle, else a day number, where 0 is taken as no valid date.
    static Value DateLiteral(const std::string& token) {
        if (token.size() < 2 || token.back() != '"') throw CompileFailure{5};
        const std::string inner = token.substr(1, token.size() - 2);
        if (inner.size() == 5 && inner[2] == ':') {
            int minutes;
            if (!convert::TextToTime(inner, minutes)) throw CompileFailure{5};
            return Value::Num(minutes);
        }
        convert::PackedDate date = 0;
        if (!convert::TextToDate(inner, date)) throw CompileFailure{5};
        const std::int32_t day = convert::DayNumber(date);
        if (day == 0) throw CompileFailure{5};
        return Value::Num(static_cast<double>(day));
    }

    // name( ... ) or name[ ... ]: the arguments are compiled into the list,
    // followed by their count; the call token is the operand.
    Value FunctionCall(const std::string& name, char bracket) {
        Push(OperatorOf('('));
        const char open = bracket, close = bracket == '(' ? ')' : ']';
        const char otherOpen = bracket == '(' ? '[' : '(', otherClose = bracket == '(' ? ']' : ')';
        // Finds the matching bracket and counts only this call's own separators: in F(A[1,2],3)
        // the comma inside the square brackets is passed over, giving 1 separator and 2 arguments.
        int depth = 1, otherDepth = 0, separators = 0;
        bool literal = false;
        std::size_t p = pos_;
        for (; p < text_.size(); ++p) {
            const char c = text_[p];
            if (IsQuote(c)) {
                literal = !literal;
            } else if (!literal) {
                if (c == open)
                    ++depth;
                else if (c == close && --depth == 0)
                    break;
                else if (c == otherOpen)
                    ++otherDepth;
                else if (c == otherClose)
                    --otherDepth;
                else if (IsSeparator(c) && depth == 1 && otherDepth == 0)
                    ++separators;
            }
        }
        if (p >= text_.size() || otherDepth != 0) throw CompileFailure{10};
        const int count = p == pos_ ? 0 : separators + 1;
        // A list that would begin with a call's tokens gets a Marker first; the evaluator steps
        // over it.
        if (out_.empty()) {
            Value marker;
            marker.type = VType::Marker;
            out_.push_back(std::move(marker));
        }
        // The arguments come out ahead of the count and the call, so SUM(1,2) at the start of a
        // formula yields Marker, 1, 2, count 2, SUM.
        if (count > 0) Compiler(text_.substr(pos_, p - pos_), kind_, out_, depth_ + 1).Run();
        Value n;
        n.type = VType::ArgCount;
        n.number = count;
        out_.push_back(std::move(n));
        pos_ = p + 1;
        Value call;
        call.type = bracket == '(' ? VType::Call : VType::BracketCall;
        call.text = UpperName(name).substr(0, kMaxValueText);
        return call;
    }

    std::string text_;
    int kind_;
    std::vector<Value>& out_;
    int depth_;
    char separator_ = ',';
    std::size_t pos_ = 0;
    std::vector<Operator> stack_;
    int operands_ = 0;
    char last_ = 0;
};

}  // namespace

char ArgumentSeparator() { return convert::DecimalSeparator() == ',' ? ';' : ','; }

int CompileFormula(std::string_view text, int kind, Formula& formula) {
    formula.tokens.clear();
    std::string t(text);
    // ReadToken and OperatorOf handle operators of one character only, so this must come before
    // compiling.
    t = ReplaceAll(std::move(t), "<>", '\\');
    t = ReplaceAll(std::move(t), "<=", '!');
    t = ReplaceAll(std::move(t), ">=", '$');
    try {
        Compiler(std::move(t), kind, formula.tokens, 0).Run();
        return 0;
    } catch (const CompileFailure& f) {
        // A half-built list must not be evaluated; an empty one gives evaluation error 1.
        formula.tokens.clear();
        return f.code;
    } catch (const std::bad_alloc&) {
        formula.tokens.clear();
        return 9;
    }
}

void FreeFormula(Formula& formula) {
    formula.tokens.clear();
    // clear keeps the capacity; this asks the vector to give it back.
    formula.tokens.shrink_to_fit();
}

}  // namespace vc::expr
