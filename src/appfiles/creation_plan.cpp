/*
 * Works out which entries of the catalogue can be created, how many records each gets and what
 * space they take. ExaminePlan passes each entry through CreationExamines and CreationWants, then
 * probes the disk to mark it existing or missing. From then on SetCreationCount changes the count
 * and space of missing entries together, and the totals of CreationPlan are summed afresh from the
 * lines at each call. A plan must therefore be examined before counts are set, as a fresh one has
 * no missing lines.
 */
#include "appfiles/creation_plan.h"

#include <algorithm>

#include "appfiles/state.h"

namespace vc::appfiles {

int CreationPage(int entry) { return entry <= 17 ? 1 : entry <= 33 ? 2 : 3; }

bool CreationExamines(int entry) {
    return entry >= 1 && entry <= kCatalogueSize && entry != 6 && entry != 15 && entry != 20 && entry != 21 &&
           entry != 24;
}

namespace {
// A slot of blanks alone counts as not given.
bool SlotGiven(const std::uint8_t* kvt001, int slot) {
    const std::string s = DefinitionSlot(kvt001, slot);
    return s.find_first_not_of(' ') != std::string::npos;
}
}  // namespace

// Entries without a condition of their own are wanted whenever CreationExamines admits them.
bool CreationWants(int entry, const std::uint8_t* kvt001) {
    switch (entry) {
        case 22:
            return Option(opt::kCash) && !Settings().cashMovementsName.empty();
        case 28:
        case 29:
            return Option(opt::kLots);
        case 30:
        case 31:
        case 44:
        case 45:
            return Option(opt::kSerials);
        case 32:
            // This file serves both lots and serial numbers, so either option calls for it.
            return Option(opt::kLots) || Option(opt::kSerials);
        case 33:
        case 34:
        case 35:
        case 36:
            // Entries 33 to 36 map to slots 11 to 14 of the second definition.
            return SlotGiven(kvt001, entry - 22);
        case 41:
            return Option(opt::kCostElements);
        case 42:
        case 43:
            return Option(opt::kImportFolders);
        default:
            return CreationExamines(entry);
    }
}

// 0 means that nothing is forced, and callers use the result as a yes or no as well as a count.
long ForcedCount(int entry) { return entry == 3 ? 99 : entry == 16 ? 1 : 0; }

double CreationPlan::Reserved() const {
    double r = 0;
    for (int e : {3, 16})
        if (line[static_cast<std::size_t>(e)].state == LineState::Missing) r += line[static_cast<std::size_t>(e)].space;
    return r;
}

// Leaves out the forced entries, which Reserved adds up, so that Remaining subtracts each missing
// file once.
double CreationPlan::Needed() const {
    double n = 0;
    for (int e = 1; e <= kCatalogueSize; ++e)
        if (ForcedCount(e) == 0 && line[static_cast<std::size_t>(e)].state == LineState::Missing)
            n += line[static_cast<std::size_t>(e)].space;
    return n;
}

bool CreationPlan::AnyMissing() const {
    return std::any_of(line.begin(), line.end(), [](const CreationLine& l) { return l.state == LineState::Missing; });
}

// Existing files count too, so a page where nothing is missing still has entries.
bool CreationPlan::PageHasEntries(int page) const {
    for (int e = 1; e <= kCatalogueSize; ++e)
        if (CreationPage(e) == page && line[static_cast<std::size_t>(e)].state != LineState::NotWanted) return true;
    return false;
}

void SetCreationCount(CreationPlan& plan, const FileCatalogue& cat, int entry, long count) {
    CreationLine& l = plan.line[static_cast<std::size_t>(entry)];
    if (l.state != LineState::Missing) return;
    // A forced count overrides whatever is passed: entry 3 gets 99 even for 0. Other counts are
    // held in range, so -5 becomes 0 and 200000000 becomes 99999999.
    l.count = ForcedCount(entry) ? ForcedCount(entry) : std::clamp(count, 0L, kMaxCreationCount);
    // Uses the count as adjusted above, not the argument, so that space and count agree.
    l.space = FileSpaceFor(cat[entry], l.count);
}

// Returns the member of the pair that is still zero: with 50 for entry 7 and 0 for entry 8 the
// result is 8.
int IncompletePair(const CreationPlan& plan) {
    const int pairs[3][2] = {{7, 8}, {9, 10}, {23, 25}};
    for (const auto& p : pairs) {
        const CreationLine& a = plan.line[static_cast<std::size_t>(p[0])];
        const CreationLine& b = plan.line[static_cast<std::size_t>(p[1])];
        // A pair is compared only when both files are missing; the count of an existing file is
        // not the user's to enter.
        if (a.state != LineState::Missing || b.state != LineState::Missing) continue;
        if ((a.count == 0) != (b.count == 0)) return a.count == 0 ? p[0] : p[1];
    }
    return 0;
}

}  // namespace vc::appfiles

#include "appfiles/app_file.h"
#include "appfiles/creation_files.h"
#include "appfiles/messages.h"
#include "console/file_spec.h"
#include "platform/files.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_file.h"

namespace vc::appfiles {

// A count of zero means the file won't be created, so it takes no space at all.
double FileSpaceFor(const FileDefinition& def, long count) {
    if (count <= 0) return 0;
    return records::FileSetSpace(ToRecordsDefinition(def), static_cast<std::int32_t>(count));
}

// The memo files of the memo editor are plain files of 512-byte records.
void ExamineMemoFile(const FileCatalogue& cat, int e, CreationPlan& plan) {
    CreationLine& l = plan.line[static_cast<std::size_t>(e)];
    const std::string path = records::UfFileName(cat[e].path.view(), records::kDataPart);
    if (!platform::OsExists(path)) {
        l.state = LineState::Missing;
        return;
    }
    platform::FileHandle h = 0;
    std::uint32_t size = 0;
    if (platform::OsOpen(h, path, 0, false) == 0) platform::OsSize(h, size);
    platform::OsClose(h);
    l.state = LineState::Existing;
    // Takes off the header block: 5632 bytes are 11 blocks, hence 10 records. The test keeps a
    // file shorter than one block from wrapping below zero in unsigned arithmetic.
    l.count = size >= 512 ? size / 512 - 1 : 0;
    l.space = size;
}

PlanOutcome ExaminePlan(const FileCatalogue& cat, const std::uint8_t* kvt001, CreationPlan& plan) {
    // Clears states and counts left by an earlier examination, since entries passed over below are
    // not written.
    plan = CreationPlan{};
    for (int e = 1; e <= kCatalogueSize; ++e) {
        if (!CreationExamines(e)) continue;
        CreationLine& l = plan.line[static_cast<std::size_t>(e)];
        if (!CreationWants(e, kvt001)) continue;
        if (e == 19 || e == 32) {
            ExamineMemoFile(cat, e, plan);
            continue;
        }
        AppFile f;
        // Opening the file, rather than testing for its name, tells a missing file from one that
        // is there but can't be opened.
        const AppFileOpening opened = OpenAppFile(f, records::OpenMode::kShared, cat[e].path.view(), 0);
        if (opened.ok()) {
            l.state = LineState::Existing;
            l.count = f.Data().Count();
            // Space follows the capacity of the file, while the count above is of the records it
            // holds.
            l.space = FileSpaceFor(cat[e], f.Data().Capacity());
            CloseAppFile(f);
        } else if (opened.status().Is(records::kUfMissing)) {
            // The state must be set first, because SetCreationCount ignores lines that are not
            // missing. Unforced entries start at 0.
            l.state = LineState::Missing;
            SetCreationCount(plan, cat, e, ForcedCount(e));
        } else {
            ReportAppError(e, records::kUfUnavailable);
            // Ends at the first such entry, so the lines after it stay NotWanted and the free
            // space stays 0.
            return PlanOutcome::Unavailable;
        }
    }
    if (!plan.AnyMissing()) return PlanOutcome::AllExist;
    plan.freeSpace = platform::OsDiskFree(console::ResolveFileSpec("@"));
    return PlanOutcome::Ready;
}

}  // namespace vc::appfiles
