#include "appfiles/standin_ui.h"

#include "core/cp737.h"

namespace vc::appfiles::standin {

std::vector<UiEvent>& UiLog() {
    static std::vector<UiEvent> log;
    return log;
}
std::deque<bool>& ConfirmAnswers() {
    static std::deque<bool> a;
    return a;
}
std::deque<int>& PushedKeys() {
    static std::deque<int> k;
    return k;
}

void AlarmSound() { UiLog().push_back({"alarm", 0, {}, 0}); }

int StatusLine(int mode, std::string_view text, int code) {
    UiLog().push_back({"status", mode, MessageText(code, text), code});
    return 13;
}

int MessageBox(std::string_view text) {
    UiLog().push_back({"box", 0, std::string(text), 0});
    return 13;
}

bool Confirm(std::string_view q) {
    UiLog().push_back({"confirm", 0, std::string(q), 0});
    if (ConfirmAnswers().empty()) return false;
    const bool a = ConfirmAnswers().front();
    ConfirmAnswers().pop_front();
    return a;
}

void PushKeyCode(int code) {
    UiLog().push_back({"push", 0, {}, code});
    PushedKeys().push_front(code);
}

std::string MessageText(int code, std::string_view arg) {
    static const std::string table[25] = {
        "",
        "Προσοχή : Το Αρχείο # δεν υπάρχει"_cp,
        "",
        "Το αρχείο # δεν είναι διαθέσιμο"_cp,
        "Η εγγραφή # χρησιμοποιείται"_cp,
        "Δεν υπάρχει χώρος στο αρχείο #"_cp,
        "", "Ο κωδικός # υπάρχει ήδη"_cp, "", "", "", "", "Η εγγραφή έγινε"_cp, "", "",
        "Τα στοιχεία της εγγραφής είναι λανθασμένα"_cp,
        "Το αρχείο # είναι κατεστραμμένο"_cp,
        "",
        "Παρακαλώ περιμένετε #"_cp,
        "",
        "Απαγορευμένη προσπέλαση"_cp,
        "", "", "",
        "Η εγγραφή # έχει διαγραφεί"_cp,
    };
    if (code == 0) return std::string(arg);
    if (code < 0 || code > 24) return {};
    std::string t = table[code];
    if (auto p = t.find('#'); p != std::string::npos) {
        t.erase(p, 1);
        if (!arg.empty()) t.insert(p, arg);
        else if (p < t.size() && t[p] == ' ') t.erase(p, 1);
    }
    return t;
}

void FatalError(std::string_view text, int code) {
    UiLog().push_back({"fatal", 0, std::string(text), code});
    throw FatalStop(std::string(text));
}

void ResetUi() {
    UiLog().clear();
    ConfirmAnswers().clear();
    PushedKeys().clear();
}

}  // namespace vc::appfiles::standin
