/*
 * Checks the message boxes and the status indicator of the application files. Boxes wait for a
 * key, so each test queues a screen dump and Enter before the call, then searches the dumped
 * screen for the expected text. Texts are held in code page 737 and converted to UTF-8 for that
 * search.
 */
#include "appfiles/messages.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "appfiles/state.h"
#include "core/cp737.h"

namespace vc::appfiles {
namespace {

class MessagesTest : public test::AppFixture {};

TEST_F(MessagesTest, FileErrorsNameTheCatalogueTitle) {
    struct Case {
        int subject, status;
        std::string text;
    };
    // The status selects the sentence and the subject number supplies the file title inside it.
    // The last row looks for the title alone.
    const Case cases[] = {
        {2, 255, "Προσοχή : Το Αρχείο Ειδών Αποθήκης δεν υπάρχει"_cp},
        {2, 254, "Το αρχείο Ειδών Αποθήκης δεν είναι διαθέσιμο"_cp},
        {16, 253, "Η εγγραφή Αθρ./Παραμ. Επιχείρησης χρησιμοποιείται"_cp},
        {12, 252, "Δεν υπάρχει χώρος στο αρχείο Ποσοτικών Εκπτώσεων"_cp},
        {1, 999, "Το αρχείο Λογαριασμών είναι κατεστραμμένο"_cp},
        {3, 250, "Η εγγραφή Πωλητών έχει διαγραφεί"_cp},
        {39, 1, "Τρόπων Πληρωμής Παρ.Πωλ."_cp},
    };
    for (const Case& c : cases) {
        Keys("{Dump}{Enter}");
        ReportAppError(c.subject, c.status);
        EXPECT_NE(Dumps().find(test::Utf8(c.text)), std::string::npos) << test::Utf8(c.text);
    }
}

TEST_F(MessagesTest, BoxesAndTheIndicator) {
    Keys("{Dump}{Enter}");
    ReportAppError(95, 0);
    EXPECT_NE(Dumps().find(test::Utf8("Πρέπει να ορίσετε το Νόμισμα Βιβλίων Χρήσης."_cp)), std::string::npos);
    EXPECT_EQ(YearAndWarehouseText(1, 1), std::string("Χρ:Τρέχ.  ΑΧ:01"_cp));
    EXPECT_EQ(YearAndWarehouseText(2, 12), std::string("Χρ:Προηγ. ΑΧ:12"_cp));
    // The shorter year word gets an extra space, so both forms take 15 columns.
    EXPECT_EQ(YearAndWarehouseText(1, 1).size(), 15u);
    EXPECT_EQ(
        RebuildIndexText(2),
        std::string("ΠΡΟΣΟΧΗ. Κάντε  α μ έ σ ω ς  \"Aνακατασκευή Index\" του αρχείου|───────  Ειδών Αποθήκης"_cp));
    // Zero means no warehouse is selected; with two warehouses defined this brings up a box.
    Settings().selectedWarehouse = 0;
    Params().warehouseCount = 2;
    Keys("{Dump}{Enter}");
    ShowYearAndWarehouse();
    EXPECT_NE(Dumps().find(test::Utf8("Δεν έχει επιλεχθεί Αποθηκευτικός Χώρος"_cp)), std::string::npos);
}

}  // namespace
}  // namespace vc::appfiles
