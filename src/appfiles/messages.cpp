/*
 * Turns error subjects and keyed-file statuses into Greek texts and shows them in a message box or
 * on the status line. ReportAppError picks the place by subject and uses AppErrorMessageCode for
 * the status line only. The rebuild text and the year indicator are built apart from the functions
 * that show them.
 */
#include "appfiles/messages.h"

#include <cstdio>

#include "appfiles/catalogue.h"
#include "appfiles/state.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/cp737.h"

namespace vc::appfiles {

int AppErrorMessageCode(int status) {
    switch (status) {
        case 255:
            return 1;
        case 254:
            return 3;
        case 253:
            return 4;
        case 251:
        case 252:
            return 5;
        case 247:
        case 999:
            return 16;
        case 245:
        case 250:
            return 24;
        default:
            return 0;
    }
}

void ReportAppError(int subject, int status) {
    switch (subject) {
        case 90:
            console::MessageBox("Δεν έχει γίνει ορισμός περιόδων χρήσης"_cp);
            return;
        case 94:
            console::MessageBox(
                "Προσοχή : Πρέπει να αναδιαρθρωθούν τα αρχεία αποθήκης|───────   λόγω αλλαγής αριθμού "
                "αποθηκευτικών χώρων.|          Εκτελέστε την κατάλληλη βοηθητική εργασία."_cp);
            return;
        case 95:
            console::MessageBox("Προσοχή : Πρέπει να ορίσετε το Νόμισμα Βιβλίων Χρήσης.|───────   "_cp);
            return;
        default:
            break;
    }
    // Reached by every subject without a box of its own; the boxes above ignore the status.
    console::AlarmSound();
    console::StatusLine(10, FileSubject(subject), AppErrorMessageCode(status));
}

std::string RebuildIndexText(int entry) {
    return std::string("ΠΡΟΣΟΧΗ. Κάντε  α μ έ σ ω ς  \"Aνακατασκευή Index\" του αρχείου|───────  "_cp) +
           FileSubject(entry);
}

void RebuildIndexMessage(int entry) { console::MessageBox(RebuildIndexText(entry)); }

std::string YearAndWarehouseText(int year, int warehouse) {
    char w[8];
    // The remainder keeps the number to two digits: 107 shows as "07".
    std::snprintf(w, sizeof w, "%02d", warehouse % 100);
    // Any year but 1 shows as the previous one. The space after the first text makes both equally
    // long.
    return (year == 1 ? std::string("Χρ:Τρέχ. "_cp) : std::string("Χρ:Προηγ."_cp)) + std::string(" ΑΧ:"_cp) + w;
}

void ShowYearAndWarehouse() {
    // This only warns; the indicator below is still drawn, with "00" for the warehouse.
    if (Settings().selectedWarehouse == 0 && Params().warehouseCount > 1)
        console::MessageBox("ΠΡΟΣΟΧΗ : Δεν έχει επιλεχθεί Αποθηκευτικός Χώρος"_cp);
    console::StatusLine(2, YearAndWarehouseText(App().yearNumber, Settings().selectedWarehouse), 0);
}

}  // namespace vc::appfiles
