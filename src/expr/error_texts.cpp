// Messages of the compilation and evaluation error numbers.
#include <string>

#include "core/cp737.h"
#include "expr/formula.h"

namespace vc::expr {

// Several numbers share one text, so the text does not tell which error occurred. A number without
// a message, 0 included, gives an empty string.
std::string CompileErrorText(int number) {
    switch (number) {
        case 1:
            return "Περίπλοκος Τύπος Υπολ."_cp;
        case 2:
        case 3:
        case 6:
        case 7:
            return "Συντακτικό Σφάλμα"_cp;
        case 4:
            return "Ασυμφωνία \" '"_cp;
        case 5:
            return "Λάθος Ημερομηνία"_cp;
        case 8:
            return "Απουσία \" ή '"_cp;
        case 9:
            return "Ανεπαρκής Μνήμη"_cp;
        case 10:
            return "Ασυμφωνία Παρενθέσεων"_cp;
        default:
            return {};
    }
}

// These numbers are a separate series from those of CompileErrorText: 8 is a missing quote there
// and a set error here, so the caller must know which phase failed.
std::string EvaluationErrorText(int number) {
    switch (number) {
        // PopValue sets 1 when the stack has run out, which therefore reads as a syntax error.
        case 1:
        case 7:
        case 10:
        case 13:
            return "Συντακτικό Σφάλμα"_cp;
        case 2:
            return "Διαφορετ.τύπος μεταβλητής"_cp;
        case 3:
            return "Λανθασμένος τελεστής"_cp;
        case 4:
            return "Μαθηματικό σφάλμα"_cp;
        case 5:
            return "Αγνωστη Μεταβλητή"_cp;
        case 6:
            return "Αγνωστη Συνάρτηση"_cp;
        case 8:
            return "Συντακτικό Σφάλμα (set)"_cp;
        case 9:
            return "Ανεπαρκής Μνήμη"_cp;
        case 11:
            return "Result is a string"_cp;
        case 12:
            return "Υπέρβαση Αριθμ. Ορίων"_cp;
        default:
            return {};
    }
}

}  // namespace vc::expr
