/*
 * Carries out a creation plan on disk and gives the new files their first contents.
 * CreateYearFiles builds the catalogue, has ExaminePlan sort the entries, sets the counts and
 * hands over to CreatePlannedFiles. For each missing entry with a count, that method creates the
 * file first and only then opens it again to add records or fill its header, so creation must
 * succeed before any contents are written. Entry 2 is handled apart because its periods are asked
 * for in between.
 */
#include "appfiles/creation_files.h"

#include <cstring>

#include "appfiles/app_file.h"
#include "appfiles/creation_plan.h"
#include "appfiles/guarded.h"
#include "appfiles/item_record.h"
#include "appfiles/memory.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/fields.h"
#include "platform/files.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

using namespace platform;

// The key arrays are copied over their whole kMaxIndexes length, not just the first indexCount
// places.
records::FileDefinition ToRecordsDefinition(const FileDefinition& def) {
    records::FileDefinition r;
    r.path = def.path.str();
    r.title = def.title.str();
    r.recordSize = def.recordSize;
    r.indexCount = def.indexCount;
    for (int i = 0; i < kMaxIndexes; ++i) {
        r.keyLength[static_cast<std::size_t>(i)] = def.keyLength[i];
        r.keyKinds[static_cast<std::size_t>(i)] = def.keyKinds[i];
    }
    return r;
}

// Looks at the data part alone; the presence of index parts plays no role in the answer.
bool EntryExists(const FileDefinition& def) {
    return OsExists(records::UfFileName(def.path.view(), records::kDataPart));
}

// Four 16-bit words go to offsets 0, 2, 4 and 6, and the title follows from offset 8. Any entry
// other than 19 gets the values of entry 32.
std::array<std::uint8_t, 90> MemoHeader(int entry) {
    std::array<std::uint8_t, 90> h{};
    const std::uint16_t v19[4] = {2, 22, 9, 50}, v32[4] = {2, 18, 9, 76};
    const std::uint16_t* v = entry == 19 ? v19 : v32;
    for (int i = 0; i < 4; ++i) PutU16(h.data(), 2 * static_cast<std::size_t>(i), v[i]);
    PutPStr(h.data(), 8, 81, entry == 19 ? std::string("Memo") : std::string("Memo Παρτίδων/Serial Numbers"_cp));
    return h;
}

namespace {

// Block 0 holds the header, so the file is one 512-byte block longer than the count: 10 records
// give 11 * 512 = 5632 bytes. ExamineMemoFile relies on this when it works the count back from the
// size.
bool CreateMemoFile(const FileDefinition& def, int entry, std::int32_t count) {
    std::string data(static_cast<std::size_t>(count + 1) * 512, '\0');
    const auto h = MemoHeader(entry);
    std::memcpy(data.data(), h.data(), h.size());
    return CreateWholeFile(records::UfFileName(def.path.view(), records::kDataPart), data.data(),
                           static_cast<std::uint32_t>(data.size())) == 0;
}

// Adds as many records as ForcedCount gives for entry 3, so the file was created with room for
// exactly these.
void AddSalespeople(const FileDefinition& def) {
    AppFile f;
    if (!OpenAppFile(f, records::OpenMode::kExclusive, def.path.view(), 0).ok()) return;
    std::string rec(def.recordSize, '\0');
    for (int n = 1; n <= 99; ++n) {
        // The number is stored as two ASCII digits with a leading zero: 7 becomes "07", 42 becomes
        // "42". The rest of the record stays zero.
        rec[0] = static_cast<char>('0' + n / 10);
        rec[1] = static_cast<char>('0' + n % 10);
        std::int32_t no = 0;
        (void)records::UfAddRec(f.DataH(), f.Data(), no, rec.data(), rec.size());
    }
    CloseAppFile(f);
}

// Adds the single record that ForcedCount(16) provides for, filled by InitMemoryRecord before it
// is added.
void AddMemoryRecord(const FileDefinition& def) {
    AppFile f;
    if (!OpenAppFile(f, records::OpenMode::kExclusive, def.path.view(), 0).ok()) return;
    std::array<std::uint8_t, kMemorySize> rec{};
    InitMemoryRecord(rec.data());
    std::int32_t no = 0;
    (void)records::UfAddRec(f.DataH(), f.Data(), no, rec.data(), rec.size());
    CloseAppFile(f);
}

// The first three bytes of the account movements header come from the
// previous year's file when there is one.
void CopyMovementsHeader(const FileDefinition& def) {
    // The slot is taken from the parameters the shell holds at this moment, so the right company
    // record must be loaded before the call; CreateYearFiles opens KVT000 last for this.
    const std::string prev = AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), 4), 2, true);
    if (!OsExists(records::UfFileName(prev, records::kDataPart))) return;
    AppFile old, now;
    std::array<std::uint8_t, 3> bytes{};
    if (OpenAppFile(old, records::OpenMode::kShared, prev, 0).ok()) {
        AppHeader(old, bytes.data(), bytes.size(), false);
        CloseAppFile(old);
    } else {
        return;
    }
    if (!OpenAppFile(now, records::OpenMode::kExclusive, def.path.view(), 0).ok()) return;
    // The area is the record size less 32 bytes: a record of 128 gives 96. A size of 32 or less
    // gives an empty area, and the copy below then moves nothing.
    std::vector<std::uint8_t> area(def.recordSize > 32 ? def.recordSize - 32u : 0u);
    // The whole area is read first so that writing it back changes only its first three bytes. The
    // last argument of AppHeader selects reading (false) or writing (true).
    AppHeader(now, area.data(), area.size(), false);
    std::memcpy(area.data(), bytes.data(), std::min<std::size_t>(3, area.size()));
    AppHeader(now, area.data(), area.size(), true);
    CloseAppFile(now);
}

// An existing file is replaced only after the user agrees; a refusal leaves it as it was. When the
// old file can't be deleted, the user is told and no new one is written.
void MakeChequeParameters() {
    const std::string path = console::ResolveFileSpec("@FPRMAX");
    if (OsExists(path)) {
        if (!dialogs::Confirm("Το αρχείο παραμέτρων αξιογράφων υπάρχει. Να δημιουργηθεί ξανά"_cp)) return;
        if (OsDelete(path) != 0) {
            console::StatusLine(console::kStatusWait, "Το παλαιό αρχείο παραμέτρων αξ/φων δεν μπόρεσε να διαγραφεί"_cp,
                                0);
            return;
        }
    }
    const std::string data = NewChequeParameters();
    if (CreateWholeFile(path, data.data(), static_cast<std::uint32_t>(data.size())) != 0)
        console::StatusLine(console::kStatusWait, "Δεν υπάρχει χώρος στον Δίσκο"_cp, 0);
}

}  // namespace

std::string NewChequeParameters() {
    std::string data(512, '\0');
    for (int i = 150; i <= 154; ++i) data[static_cast<std::size_t>(i)] = 1;
    return data;
}

// The memo entries go to CreateMemoFile because they are plain files of 512-byte blocks; the other
// entries are created as a record file set from their definition.
bool CreateCatalogueEntry(const FileCatalogue& cat, int entry, std::int32_t count) {
    const FileDefinition& def = cat[entry];
    if (count < 1 || def.path.size() == 0) return false;  // an entry given no path (FileCatalogue::fault)
    if (entry == 19 || entry == 32) return CreateMemoFile(def, entry, count);
    std::int32_t n = count;
    return records::CreateFileSet(ToRecordsDefinition(def), n);
}

// All changes are made in a copy of the header and written back in one go. The result is false
// when the file can't be opened.
bool InitialiseItemFile(const FileDefinition& def, const PeriodTable& periods) {
    AppFile f;
    if (!OpenAppFile(f, records::OpenMode::kExclusive, def.path.view(), 0).ok()) return false;
    std::array<std::uint8_t, kItemHeaderSize> area{};
    AppHeader(f, area.data(), area.size(), false);
    // A warehouse count already in the header is kept; only a zero is filled in from the
    // parameters.
    if (GetI16(area.data(), itemhdr::kWarehouseCount) == 0)
        PutI16(area.data(), itemhdr::kWarehouseCount, Params().warehouseCount);
    std::memcpy(area.data() + itemhdr::kPeriods, periods.bytes.data(), kPeriodTableSize);
    InitItemHeader(area.data());
    AppHeader(f, area.data(), area.size(), true);
    CloseAppFile(f);
    return true;
}

// Entries without a case of their own stay as they were created. Entry 2 is left alone when no
// periods are given.
void WriteFirstContents(const FileCatalogue& cat, int entry, const PeriodTable* periods) {
    switch (entry) {
        case 2:
            if (periods) InitialiseItemFile(cat[2], *periods);
            break;
        case 3:
            AddSalespeople(cat[3]);
            break;
        case 4:
            CopyMovementsHeader(cat[4]);
            break;
        case 16:
            AddMemoryRecord(cat[16]);
            break;
        case 33:
            MakeChequeParameters();
            break;
        default:
            break;
    }
}

bool CreateYearFiles(const std::array<std::int32_t, kCatalogueSize + 1>& counts, const PeriodTable& periods) {
    FileCatalogue cat;
    BuildFileCatalogue(cat, App().yearNumber);
    // Checked before any file is examined or created, as a catalogue with a fault may hold entries
    // without a path.
    if (!cat.fault.empty()) {
        console::MessageBox(cat.fault);
        return false;
    }
    shell::OpenCompanyParameters("KVT001");
    // Taken as a copy because the next call loads KVT000 into the same Shell().parameters. The
    // plan needs the slots of KVT001, while CopyMovementsHeader later reads its slot from the
    // shell.
    const shell::CompanyRecord kvt001 = shell::Shell().parameters;
    shell::OpenCompanyParameters("KVT000");
    CreationPlan plan;
    const PlanOutcome outcome = ExaminePlan(cat, kvt001.data(), plan);
    // Finding nothing to create counts as success; an entry that could not be opened gives false.
    if (outcome != PlanOutcome::Ready) return outcome == PlanOutcome::AllExist;
    // Counts given for entries that exist or are not wanted have no effect, since SetCreationCount
    // changes missing entries only.
    for (int e = 1; e <= kCatalogueSize; ++e) SetCreationCount(plan, cat, e, counts[static_cast<std::size_t>(e)]);
    // The periods read from the new item file are replaced by the caller's, and true lets the
    // creation go on.
    return CreatePlannedFiles(cat, plan, [&periods](PeriodTable& t) {
        t = periods;
        return true;
    });
}

}  // namespace vc::appfiles

namespace vc::appfiles {

// Stops at the first entry that can't be created and leaves the earlier files in place. onEntry is
// called with false before an entry and with true after its contents, so an entry that stops the
// run gets only the first call.
bool CreatePlannedFiles(const FileCatalogue& cat, const CreationPlan& plan,
                        const std::function<bool(PeriodTable&)>& enterPeriods,
                        const std::function<void(int, bool)>& onEntry) {
    for (int e = 1; e <= kCatalogueSize; ++e) {
        // Entry 6 is not listed, but ExaminePlan leaves it NotWanted, so the state test below
        // passes over it.
        if (e == 15 || e == 20 || e == 21 || e == 24) continue;
        const CreationLine& l = plan.line[static_cast<std::size_t>(e)];
        if (l.state != LineState::Missing) continue;
        // A forced count wins over the one in the plan. The cast loses nothing for counts set
        // through SetCreationCount, whose maximum of 99999999 fits in 32 bits.
        const std::int32_t n = ForcedCount(e) ? ForcedCount(e) : static_cast<std::int32_t>(l.count);
        if (n < 1) continue;
        if (onEntry) onEntry(e, false);
        if (!CreateCatalogueEntry(cat, e, n)) return false;
        if (e == 2) {
            PeriodTable periods;
            AppFile f;
            // The period table is read back from the new file so that enterPeriods starts from
            // what the header holds; if the file can't be opened, it starts from a default
            // PeriodTable.
            if (OpenAppFile(f, records::OpenMode::kShared, cat[2].path.view(), 0).ok()) {
                std::array<std::uint8_t, kItemHeaderSize> area{};
                AppHeader(f, area.data(), area.size(), false);
                std::memcpy(periods.bytes.data(), area.data() + itemhdr::kPeriods, kPeriodTableSize);
                CloseAppFile(f);
            }
            // On a refusal the item file is already on disk, and the entries after it are not
            // created.
            if (enterPeriods && !enterPeriods(periods)) return false;
            InitialiseItemFile(cat[2], periods);
        } else {
            WriteFirstContents(cat, e, nullptr);
        }
        if (onEntry) onEntry(e, true);
    }
    return true;
}

}  // namespace vc::appfiles
