#include "appfiles/creation_plan.h"

#include <algorithm>

#include "appfiles/state.h"

namespace vc::appfiles {

int CreationPage(int entry) { return entry <= 17 ? 1 : entry <= 33 ? 2 : 3; }

bool CreationExamines(int entry) {
    return entry >= 1 && entry <= kCatalogueSize && entry != 6 && entry != 15 && entry != 20 &&
           entry != 21 && entry != 24;
}

namespace {
bool SlotGiven(const std::uint8_t* kvt001, int slot) {
    const std::string s = DefinitionSlot(kvt001, slot);
    return s.find_first_not_of(' ') != std::string::npos;
}
}  // namespace

bool CreationWants(int entry, const std::uint8_t* kvt001) {
    switch (entry) {
        case 22: return Option(opt::kCash) && !Settings().cashMovementsName.empty();
        case 28: case 29: return Option(opt::kLots);
        case 30: case 31: case 44: case 45: return Option(opt::kSerials);
        case 32: return Option(opt::kLots) || Option(opt::kSerials);
        case 33: case 34: case 35: case 36: return SlotGiven(kvt001, entry - 22);
        case 41: return Option(opt::kCostElements);
        case 42: case 43: return Option(opt::kImportFolders);
        default: return CreationExamines(entry);
    }
}

long ForcedCount(int entry) { return entry == 3 ? 99 : entry == 16 ? 1 : 0; }

double CreationPlan::Reserved() const {
    double r = 0;
    for (int e : {3, 16})
        if (line[static_cast<std::size_t>(e)].state == LineState::Missing) r += line[static_cast<std::size_t>(e)].space;
    return r;
}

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

bool CreationPlan::PageHasEntries(int page) const {
    for (int e = 1; e <= kCatalogueSize; ++e)
        if (CreationPage(e) == page && line[static_cast<std::size_t>(e)].state != LineState::NotWanted) return true;
    return false;
}

double FileSpaceFor(const FileDefinition& def, long count) {
    if (count <= 0) return 0;
    // The index pages come from the record files' sizing; the data part alone
    // here until it is merged.
    return static_cast<double>(count + 1) * def.recordSize;
}

void SetCreationCount(CreationPlan& plan, const FileCatalogue& cat, int entry, long count) {
    CreationLine& l = plan.line[static_cast<std::size_t>(entry)];
    if (l.state != LineState::Missing) return;
    l.count = ForcedCount(entry) ? ForcedCount(entry) : std::clamp(count, 0L, kMaxCreationCount);
    l.space = FileSpaceFor(cat[entry], l.count);
}

int IncompletePair(const CreationPlan& plan) {
    const int pairs[3][2] = {{7, 8}, {9, 10}, {23, 25}};
    for (const auto& p : pairs) {
        const CreationLine& a = plan.line[static_cast<std::size_t>(p[0])];
        const CreationLine& b = plan.line[static_cast<std::size_t>(p[1])];
        if (a.state != LineState::Missing || b.state != LineState::Missing) continue;
        if ((a.count == 0) != (b.count == 0)) return a.count == 0 ? p[0] : p[1];
    }
    return 0;
}

}  // namespace vc::appfiles
