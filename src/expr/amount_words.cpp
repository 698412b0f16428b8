// An amount written in Greek words, and the Greek month names.
#include <cmath>
#include <string>

#include "convert/numbers.h"
#include "core/cp737.h"
#include "expr/functions.h"

namespace vc::expr {

namespace {

// One digit's word in each place, gender and case. hundredsStem lacks its ending, which GroupWords
// adds, and units and unitsGenitive are the neuter forms.
struct DigitWords {
    std::string hundredsStem, tens, units, unitsFeminine, unitsGenitive, unitsGenitiveFeminine;
};

// d must be 0 to 9, as nothing checks it. Row 0 is blank, so callers test for zero before adding a
// word.
const DigitWords& Digit(int d) {
    static const DigitWords table[10] = {
        {},
        {"ΕΚΑΤΟ"_cp, "ΔΕΚΑ"_cp, "ΕΝΑ"_cp, "ΜΙΑ"_cp, "ΕΝΟΣ"_cp, "ΜΙΑΣ"_cp},
        {"ΔΙΑΚΟΣΙ"_cp, "ΕΙΚΟΣΙ"_cp, "ΔΥΟ"_cp, "ΔΥΟ"_cp, "ΔΥΟ"_cp, "ΔΥΟ"_cp},
        {"ΤΡΙΑΚΟΣΙ"_cp, "ΤΡΙΑΝΤΑ"_cp, "ΤΡΙΑ"_cp, "ΤΡΕΙΣ"_cp, "ΤΡΙΩΝ"_cp, "ΤΡΙΩΝ"_cp},
        {"ΤΕΤΡΑΚΟΣΙ"_cp, "ΣΑΡΑΝΤΑ"_cp, "ΤΕΣΣΕΡΑ"_cp, "ΤΕΣΣΕΡΕΙΣ"_cp, "ΤΕΣΣΑΡΩΝ"_cp, "ΤΕΣΣΑΡΩΝ"_cp},
        {"ΠΕΝΤΑΚΟΣΙ"_cp, "ΠΕΝΗΝΤΑ"_cp, "ΠΕΝΤΕ"_cp, "ΠΕΝΤΕ"_cp, "ΠΕΝΤΕ"_cp, "ΠΕΝΤΕ"_cp},
        {"ΕΞΑΚΟΣΙ"_cp, "ΕΞΗΝΤΑ"_cp, "ΕΞΙ"_cp, "ΕΞΙ"_cp, "ΕΞΙ"_cp, "ΕΞΙ"_cp},
        {"ΕΠΤΑΚΟΣΙ"_cp, "ΕΒΔΟΜΗΝΤΑ"_cp, "ΕΠΤΑ"_cp, "ΕΠΤΑ"_cp, "ΕΠΤΑ"_cp, "ΕΠΤΑ"_cp},
        {"ΟΚΤΑΚΟΣΙ"_cp, "ΟΓΔΟΝΤΑ"_cp, "ΟΚΤΩ"_cp, "ΟΚΤΩ"_cp, "ΟΚΤΩ"_cp, "ΟΚΤΩ"_cp},
        {"ΕΝΝΙΑΚΟΣΙ"_cp, "ΕΝΕΝΗΝΤΑ"_cp, "ΕΝΝΕΑ"_cp, "ΕΝΝΕΑ"_cp, "ΕΝΝΕΑ"_cp, "ΕΝΝΕΑ"_cp},
    };
    return table[d];
}

// How one call of NumberWords writes its groups.
struct Style {
    bool money, nominative, cents, euro, pound;
    double amount;  // the whole rounded absolute amount
};

// Gender and case change the word only for 1, 3 and 4; the other digits hold one word in all four
// fields.
const std::string& UnitsWord(int d, bool feminine, bool nominative) {
    const DigitWords& w = Digit(d);
    if (nominative) return feminine ? w.unitsFeminine : w.units;
    return feminine ? w.unitsGenitiveFeminine : w.unitsGenitive;
}

// The ending of hundreds and group words.
std::string Ending(const Style& s, int g, bool feminine) {
    // The singular belongs to group 1 of an amount of exactly 1. 21 drachmas also end in 1, but
    // the amount is not 1, so the word stays plural, ΔΡΑΧΜΕΣ.
    if (s.amount != 1 || g != 1) {
        if (!s.nominative) return "ΩΝ"_cp;
        return feminine ? std::string("ΕΣ"_cp) : std::string("Α"_cp);
    }
    if (!s.money) return s.nominative ? std::string("Ο"_cp) : std::string("ΟΥ"_cp);
    if (s.euro) return {};
    if (s.pound) return s.nominative ? std::string("Α"_cp) : std::string("ΑΣ"_cp);
    return s.nominative ? std::string("Η"_cp) : std::string("ΗΣ"_cp);
}

// Gives stems that GroupWords completes with an ending, except ΕΥΡΩ and the cents words, which
// come whole.
std::string GroupWord(const Style& s, int g) {
    switch (g) {
        case 1:
            if (s.money)
                return s.euro ? std::string("ΕΥΡΩ"_cp) : (s.pound ? std::string("ΛΙΡ"_cp) : std::string("ΔΡΑΧΜ"_cp));
            if (s.cents) return s.pound ? std::string("ΣΕΝΤΣ"_cp) : std::string("ΛΕΠΤΑ"_cp);
            return "ΤΕΜΑΧΙ"_cp;
        case 2:
            return "ΧΙΛΙΑΔ"_cp;
        case 3:
            return "ΕΚΑΤΟΜΜΥΡΙ"_cp;
        case 4:
            return "ΔΙΣΕΚΑΤΟΜΜΥΡΙ"_cp;
        default:
            return "ΤΡΙΣΕΚΑΤΟΜΜΥΡΙ"_cp;
    }
}

// The words of the three digits ddd of group g (1 units, 2 thousands, ...).
std::string GroupWords(const Style& s, const std::string& ddd, int g) {
    // An empty group says nothing, but group 1 must go on because it carries the currency word:
    // 1000 drachmas give ΧΙΛΙΕΣ ΔΡΑΧΜΕΣ.
    if (ddd == "000" && g != 1) return {};
    // One thousand is a single word without ΕΝΑ, in the gender of what is counted: neuter for euro
    // and pieces, feminine for drachmas and pounds.
    if (ddd == "001" && g == 2) {
        if (!s.nominative) return "ΧΙΛΙΩΝ"_cp;
        return (!s.money || s.euro) ? std::string("ΧΙΛΙΑ"_cp) : std::string("ΧΙΛΙΕΣ"_cp);
    }
    // Thousands are feminine whatever is counted, while group 1 follows the currency: 200 gives
    // ΔΙΑΚΟΣΙΕΣ ΔΡΑΧΜΕΣ but ΔΙΑΚΟΣΙΑ ΕΥΡΩ.
    const bool feminine = s.euro ? g == 2 : (g == 2 || (s.money && g == 1));
    const std::string ending = Ending(s, g, feminine);
    std::string out;
    const int h = ddd[0] - '0', t = ddd[1] - '0', u = ddd[2] - '0';
    // Both texts have three digits, so comparing them as text orders them as numbers: 100 is
    // ΕΚΑΤΟ, 101 to 199 begin with ΕΚΑΤΟΝ.
    if (h == 1)
        out += std::string("ΕΚΑΤΟ"_cp) + (ddd > "100" ? std::string("Ν"_cp) : std::string()) + " ";
    else if (h > 1)
        out += std::string(Digit(h).hundredsStem) + std::string(ending) + " ";
    if (t == 1 && u == 1)
        out += std::string("ΕΝΔΕΚΑ"_cp) + " ";
    else if (t == 1 && u == 2)
        out += std::string("ΔΩΔΕΚΑ"_cp) + " ";
    else {
        if (t > 0) out += std::string(Digit(t).tens) + " ";
        if (u > 0) out += std::string(UnitsWord(u, feminine, s.nominative)) + " ";
    }
    out += GroupWord(s, g);
    if (s.cents || (g == 1 && s.money && s.euro)) return out;
    // Ending judges by the whole amount and would give a plural here, so a single million or
    // higher group gets its singular ending separately: ΕΝΑ ΕΚΑΤΟΜΜΥΡΙΟ.
    if (ddd == "001" && g > 2)
        out += s.nominative ? std::string("Ο"_cp) : std::string("ΟΥ"_cp);
    else
        out += ending;
    return out;
}

std::string NumberWords(double n, bool money, bool nominative, bool cents) {
    n = convert::RoundTo(n, 0);
    if (std::fabs(n) <= 1e-10) return "ΜΗΔΕΝ"_cp;
    // The five groups that GroupWord can name hold 15 digits; anything larger is written in
    // figures. The negated test sends NaN this way too.
    if (!(std::fabs(n) < 1e15)) return convert::FormatNumber(n, 0, true);
    std::string result;
    if (n < 0) {
        result = "ΜΕΙΟΝ"_cp;
        n = -n;
    }
    // Built after the sign is dropped, so -1 still takes the singular: ΜΕΙΟΝ ΜΙΑ ΔΡΑΧΜΗ.
    const Style style{money, nominative, cents, Expr().bookIsEuro, Expr().nationalIsPound, n};
    std::string digits = convert::FormatNumber(n, 0, false);
    while (digits.size() % 3 != 0) digits.insert(0, 1, '0');
    // 1234567 has been padded to 001234567 and is read as groups 3, 2 and 1, the highest first.
    const int groups = static_cast<int>(digits.size() / 3);
    for (int i = 0; i < groups; ++i) {
        if (!result.empty()) result += ' ';
        result += GroupWords(style, digits.substr(static_cast<std::size_t>(i) * 3, 3), groups - i);
    }
    return result;
}

}  // namespace

// The flags live in Expr(), so ResetExprState clears them and amounts are in drachmas again.
void SetAmountCurrency(bool bookIsEuro, bool nationalIsPound) {
    Expr().bookIsEuro = bookIsEuro;
    Expr().nationalIsPound = nationalIsPound;
}

// Only euro and pound amounts get a cents part. Otherwise NumberWords rounds to whole units, so
// 12.70 drachmas are written as thirteen.
std::string AmountInWords(double x, bool money, bool nominative) {
    double cents = 0;
    if (money && (Expr().bookIsEuro || Expr().nationalIsPound)) {
        // Rounded to whole cents first, so that a fraction of a cent neither
        // writes "ΚΑΙ ΜΗΔΕΝ" nor turns 2.999 into two and a hundred cents.
        x = convert::RoundTo(x, 2);
        const double whole = std::trunc(x);
        // The binary remainder can fall just beside a whole cent (2.05 leaves slightly less than
        // 5), so it is rounded and not cut.
        cents = convert::RoundTo((x - whole) * 100, 0);
        x = whole;
    }
    std::string words = NumberWords(x, money, nominative, false);
    if (std::fabs(cents) > 1e-10) words += std::string(" ΚΑΙ "_cp) + NumberWords(cents, false, nominative, true);
    if (words.size() > 255) words.resize(255);
    return words;
}

std::string MonthName(int month, bool nominative) {
    static const std::string names[12][2] = {
        {"Ιανουάριος"_cp, "Ιανουαρίου"_cp},
        {"Φεβρουάριος"_cp, "Φεβρουαρίου"_cp},
        {"Μάρτιος"_cp, "Μαρτίου"_cp},
        {"Απρίλιος"_cp, "Απριλίου"_cp},
        {"Μάιος"_cp, "Μαίου"_cp},
        {"Ιούνιος"_cp, "Ιουνίου"_cp},
        {"Ιούλιος"_cp, "Ιουλίου"_cp},
        {"Αύγουστος"_cp, "Αυγούστου"_cp},
        {"Σεπτέμβριος"_cp, "Σεπτεμβρίου"_cp},
        {"Οκτώβριος"_cp, "Οκτωβρίου"_cp},
        {"Νοέμβριος"_cp, "Νοεμβρίου"_cp},
        {"Δεκέμβριος"_cp, "Δεκεμβρίου"_cp},
    };
    // Months count from 1; this test keeps the index inside the table.
    if (month < 1 || month > 12) return {};
    return names[month - 1][nominative ? 0 : 1];
}

}  // namespace vc::expr
