// The steps of versions 9.45 to 9.75 and the dispatch by version.
#include <cstdlib>
#include <cstring>

#include "appfiles/opening.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_step_list.h"
#include "appfiles/upgrade_steps.h"
#include "appfiles/upgrade_tables.h"
#include "console/message_box.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {

namespace {

std::string InUse() { return "Τα αρχεία χρησιμοποιούνται"_cp; }

// The 1,312-byte header area of the data file, edited and written back.
void EditHeader(UpgradeStep& s, AppFile& f, const std::function<void(std::uint8_t*)>& edit) {
    // Steps 9.59 and 9.74 write nothing but a header, so this call is what gives them their
    // copies. The whole area is read and written back, and bytes that the edit does not touch
    // return unchanged.
    s.BeforeWrite();
    std::array<std::uint8_t, 1312> area{};
    AppHeader(f, area.data(), area.size(), false);
    edit(area.data());
    AppHeader(f, area.data(), area.size(), true);
}

void CloseData(AppFile& f) {
    // Either the open flag or a handle other than 0 is enough to close. Only the data file is
    // closed; the indexes stay as they are.
    if (f.Data().open || f.DataH() != 0) records::UfClose(f.DataH(), f.Data());
}

bool FirstTwo(const std::uint8_t* r, const char* two) { return r[0] == two[0] && r[1] == two[1]; }

void CopyWholeGroup(UpgradeStep& s, int group, std::string_view tag) {
    // The tag is written after the group has been copied, so tables that carry it already are
    // skipped and an interrupted copy is done again.
    if (!s.TablesBelow(tag)) return;
    records::TabCopyGroup(Files().tables, s.Master(), false, group);
    records::SetTabVersionTag(Files().tables, tag);
}

}  // namespace

bool UpgradeStep945(records::OpenMode mode) {
    UpgradeStep step({"X945", "9.45", true, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        AppFileSet& f = Files();
        s.HoldMemory();
        s.Hold(f.items, s.EntryPath(2), 0, FileTitle(2), 3);
        s.AtEnd([] { CloseMovements(2); });
        // Tied to success: group 30 is copied from the master below, and its definition is
        // reloaded only once the whole step has held.
        s.OnSuccess([] { ReloadDefinition(30); });
        CloseMovements(2);
        if (!OpenMovements(2, records::OpenMode::kExclusive))
            s.Fail("Το αρχείο Κινήσεων Αποθήκης δεν είναι διαθέσιμο"_cp);
        // The group copy writes to the tables file before any record pass, so the copies must
        // exist by now.
        s.BeforeWrite();
        CopyWholeGroup(s, 30, "(V.9.45)");
        if (!s.RecordPass(f.items, "Μετατροπή πεδίων αρχείου Ειδών Αποθήκης"_cp, [](std::uint8_t* r) { r[2015] = 0; }))
            s.FailConversion(2);
        // Clears bytes 1290 to 1301 of the 1,312-byte header area.
        EditHeader(s, f.items, [](std::uint8_t* h) { std::memset(h + 1290, 0, 12); });
        if (!s.RecordPass(f.itemMoves, "Μετατροπή πεδίων Κινήσεων Αποθήκης"_cp,
                          [](std::uint8_t* r) { std::memset(r + 472, 0, 8); }))
            s.FailQuiet();
    });
}

bool UpgradeStep959(records::OpenMode mode) {
    UpgradeStep step({"x959", "9.59", false, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory(InUse());
        s.Hold(Files().accounts, s.EntryPath(1), 0, InUse(), 0);
        // Clears header bytes 593 to 616. Neither the chain nor this step asks a question for
        // 9.59, so it runs unannounced.
        EditHeader(s, Files().accounts, [](std::uint8_t* h) { std::memset(h + 593, 0, 24); });
    });
}

bool UpgradeStep960(records::OpenMode mode) {
    UpgradeStep step({"X960", "9.60", true, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory();
        s.Hold(Files().items, s.EntryPath(2), 0, FileTitle(2), 3);
        // The value of byte 322 is spread to both 2014 and 2013.
        if (!s.RecordPass(Files().items, "Μετατροπή πεδίων αρχείου Ειδών Αποθήκης"_cp,
                          [](std::uint8_t* r) { r[2013] = r[2014] = r[322]; }))
            s.FailConversion(2);
    });
}

bool UpgradeStep965(records::OpenMode mode) {
    UpgradeStep step({"X965", "9.65", true, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory();
        AppFileSet& f = Files();
        // This step does not use Hold for its two data files: each is closed and opened again in
        // the step's own mode, so there is nothing to change back at the end.
        CloseData(f.accounts);
        s.Reopen(f.accounts, s.EntryPath(1), 0, s.Mode(), "Λογαριασμών"_cp, 3);
        const bool accounts = s.RecordPass(f.accounts, "Μετατροπή πεδίων Λογαριασμών"_cp, [](std::uint8_t* r) {
            r[1339] = 0;
            // Byte 1339 is cleared in every record, but the 32-bit 1 at 1340 goes only into
            // records that begin with "01"; the others keep what they have there.
            if (FirstTwo(r, "01")) PutI32(r, 1340, 1);
        });
        if (!accounts) s.FailQuiet();
        // The conversion writes without calling BeforeWrite itself. It relies on the accounts pass
        // above having made the copies, so it must not be moved ahead of that pass.
        CloseData(f.items);
        if (!records::ConvertRecordSize(s.EntryPath(2), FileTitle(2), 2240).ok())
            s.Fail("Η μετατροπή του αρχείου Ειδών Αποθήκης απέτυχε"_cp);
        s.Reopen(f.items, s.EntryPath(2), 0, s.Mode(), "Αποθήκης"_cp, 3);
        // Writes up to byte 2228, which fits because the records have just been converted to 2240
        // bytes.
        const bool items = s.RecordPass(f.items, "Μετατροπή πεδίων Ειδών Αποθήκης"_cp, [](std::uint8_t* r) {
            r[2224] = 0;
            PutI32(r, 2225, 1);
        });
        if (!items) s.FailQuiet();
    });
}

bool UpgradeStep970(records::OpenMode mode) {
    UpgradeStep step({"X970", "9.70", true, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory(InUse());
        s.AtEnd([] { CloseMovements(1); });
        s.OnSuccess([] { ReloadDefinition(40); });
        if (!OpenMovements(1, records::OpenMode::kExclusive)) s.Fail(InUse());
        // Needed ahead of both writers below, the group copy and the size conversion, as this step
        // has no record pass that would ask for the copies.
        s.BeforeWrite();
        CopyWholeGroup(s, 40, "(V.9.70)");
        // The data file is closed because the conversion to 1384 bytes works by path.
        CloseData(Files().salesDocs);
        if (!records::ConvertRecordSize(s.EntryPath(7), FileTitle(7), 1384).ok())
            s.Fail("Η μετατροπή του αρχείου Παραστ.Πωλήσεων απέτυχε"_cp);
    });
}

namespace {

// Room for the tables that step 9.71 may add: f = capacity + free - count - 105.
void CheckTablesRoom(UpgradeStep& s) {
    records::TablesFile& t = Files().tables;
    if (!t.data.open) s.FailTables();
    // The counts are read again from the file first, as the ones in memory may be out of date when
    // the tables are shared.
    records::UfRefreshHeader(t.dataHandle, t.data);
    // A capacity of 1000 with 20 free and a count of 930 gives 1000 + 20 - 930 - 105 = -15. The
    // message then asks for 17 more records, which brings f to 2, the lowest value that passes.
    const std::int32_t f = t.data.Capacity() + t.data.FreeCount() - t.data.Count() - 105;
    if (f > 1) return;
    console::MessageBox(
        "ΠΡΟΣΟΧΗ : Δεν υπάρχει χώρος στο αρχείο Πινάκων.|───────   Πρέπει να αυξήσετε το μέγεθός του|          κατά "_cp
            .str() +
        std::to_string(std::abs(f) + 2) + " εγγραφές."_cp.str());
    s.FailTables();
}

void AddGroup13Tables(UpgradeStep& s) {
    records::TablesFile& t = Files().tables;
    for (int n : VatGroupNumbers(t)) {
        // Group 24 becomes table 1324; numbers outside 1 to 99 would fall outside tables 1301 to
        // 1399.
        if (n < 1 || n > 99) continue;
        records::TableRecord rec{};
        // A table that is there already, for instance from the master copy, is kept, so running
        // the step again adds no duplicates.
        if (FindTable(t, 1300 + n, rec) != 0) continue;
        rec = NewGroup13Table(n);
        std::int32_t at = 0;
        // The record is passed as its own key as well, since the key stands at its start.
        const std::int16_t status = records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, at, rec.data(),
                                                        rec.size(), true, rec.data())
                                        .status();
        if (status == 0) continue;
        // A full index or a full file gets standard message 5; any other status is shown by its
        // number. Both then fail the step.
        if (status == records::kUfIndexFull || status == records::kUfFileFull)
            console::StatusLine(console::kStatusWait, "Πινάκων"_cp, 5);
        else
            console::StatusLine(
                console::kStatusWait,
                "Πρόβλημα "_cp.str() + std::to_string(status) + " κατά την ενημέρωση του αρχείου Πινάκων"_cp.str(), 0);
        s.FailTables();
    }
}

}  // namespace

bool UpgradeStep971(records::OpenMode mode) {
    UpgradeStep step({"X971", "9.71", true, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        AppFileSet& f = Files();
        s.HoldMemory(InUse());
        s.Hold(f.accounts, s.EntryPath(1), 0, FileTitle(1), 3);
        s.AtEnd([] { CloseMovements(1); });
        s.OnSuccess([] {
            ReloadDefinition(68);
            ReloadDefinition(13);
        });
        if (!OpenMovements(1, records::OpenMode::kExclusive)) s.Fail(InUse());
        // Comes before the copies and the table work, so a lack of room is reported while the
        // files are still unchanged.
        CheckTablesRoom(s);
        s.BeforeWrite();
        if (s.TablesBelow("(V.9.71)")) {
            records::TablesFile& master = s.Master();
            records::TabCopyGroup(f.tables, master, true, 68);
            records::TabCopyGroup(f.tables, master, true, 13);
            // The marks are set between the copy and the adding, so they reach the copied tables,
            // while those added next come from NewGroup13Table as it builds them.
            TabRewriteGroup(13, SetGroup13Marks);
            AddGroup13Tables(s);
            records::SetTabVersionTag(f.tables, "(V.9.71)");
        }
        const bool accounts = s.RecordPass(f.accounts, "Μετατροπή πεδίων αρχείου Λογαριασμών"_cp, [](std::uint8_t* r) {
            std::uint8_t v = 0;
            // For records beginning "01" or "02", byte 275 decides: 0 or 2 gives 1, 5 gives 2, and
            // anything else 0. All other records get 0.
            if (FirstTwo(r, "01") || FirstTwo(r, "02")) v = (r[275] == 0 || r[275] == 2) ? 1 : r[275] == 5 ? 2 : 0;
            r[225] = v;
        });
        if (!accounts) s.FailConversion(1);
    });
}

bool UpgradeStep974(records::OpenMode mode) {
    UpgradeStep step({"x974", "9.74", false, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory(InUse());
        s.Hold(Files().accounts, s.EntryPath(1), 0, InUse(), 0);
        // Sets header bytes 1205 and 1206 to 3 and leaves the rest of the area as it was read.
        EditHeader(s, Files().accounts, [](std::uint8_t* h) { h[1205] = h[1206] = 3; });
    });
}

bool UpgradeStep975(records::OpenMode mode) {
    UpgradeStep step({"x975", "9.75", true, true}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        AppFileSet& f = Files();
        s.HoldMemory();
        s.Hold(f.accounts, s.EntryPath(1), 0, FileTitle(1), 3);
        s.OpenDocumentsAndMovements();
        // Clears bytes 226 to 229, right after byte 225, which step 9.71 fills and which must
        // stay.
        s.RecordPass(f.accounts, "Ενημέρωση αρχείου Λογαριασμών"_cp,
                     [](std::uint8_t* r) { std::memset(r + 226, 0, 4); });
        s.RecordPass(f.purchaseDocs, "Ενημέρωση Αγορών"_cp, [](std::uint8_t* r) { r[231] = 0; });
        // Offset 1377 exists because step 9.70 brought these records to 1384 bytes, so the order
        // of the chain matters here.
        s.RecordPass(f.salesDocs, "Ενημέρωση Πωλήσεων"_cp, [](std::uint8_t* r) { r[1377] = 0; });
        s.RecordPass(f.accountMoves, "Ενημέρωση Κινήσεων Λογαριασμών"_cp, [](std::uint8_t* r) { r[286] = 0; });
    });
}

bool VersionStep(std::string_view version, records::OpenMode mode) {
    struct Entry {
        std::string_view version;
        bool (*step)(records::OpenMode);
    };
    // The tags are compared as whole strings, parentheses included, so "9.75" alone finds nothing
    // and gives false. They are the same tags as in UpgradeChain, and a new version needs an entry
    // in both lists.
    static constexpr Entry kSteps[] = {
        {"(V.9.00)", UpgradeStep900}, {"(V.9.04)", UpgradeStep904}, {"(V.9.08)", UpgradeStep908},
        {"(V.9.20)", UpgradeStep920}, {"(V.9.30)", UpgradeStep930}, {"(V.9.45)", UpgradeStep945},
        {"(V.9.59)", UpgradeStep959}, {"(V.9.60)", UpgradeStep960}, {"(V.9.65)", UpgradeStep965},
        {"(V.9.70)", UpgradeStep970}, {"(V.9.71)", UpgradeStep971}, {"(V.9.74)", UpgradeStep974},
        {"(V.9.75)", UpgradeStep975},
    };
    for (const Entry& e : kSteps)
        if (e.version == version) return e.step(mode);
    return false;
}

}  // namespace vc::appfiles
