// What the first-time creation of a year's files offers: which entries can
// be created, on which page of the sizing form, and the checks of the counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "appfiles/catalogue.h"

namespace vc::appfiles {

inline constexpr long kMaxCreationCount = 99999999;

// Page 1 for entries 1 to 17, 2 for 18 to 33, 3 for the rest.
int CreationPage(int entry);
// Entries 6, 15, 20, 21 and 24 are never examined nor created here.
bool CreationExamines(int entry);
// Whether the company's options (and for entries 33 to 36 the second
// definition's slot, for entry 22 the cash file's name) call for the entry.
bool CreationWants(int entry, const std::uint8_t* kvt001);

enum class LineState : std::uint8_t { NotWanted, Missing, Existing };

struct CreationLine {
    LineState state = LineState::NotWanted;
    long count = 0;    // records to create (missing) or held (existing)
    double space = 0;  // bytes the file needs or takes
};

struct CreationPlan {
    std::array<CreationLine, kCatalogueSize + 1> line{};  // by entry number, 0 unused
    double freeSpace = 0;
    double Reserved() const;  // 99 salespeople and one shared memory record, when missing
    double Needed() const;    // the counts entered for the other missing files
    double Remaining() const { return freeSpace - Reserved() - Needed(); }
    bool AnyMissing() const;
    bool PageHasEntries(int page) const;
};

// Sets the count of a missing entry (cut to the maximum; the forced count
// for entries 3 and 16) and its space.
void SetCreationCount(CreationPlan& plan, const FileCatalogue& cat, int entry, long count);

// The first entry of a document pair whose counts are not both given or both
// zero (7 and 8, 9 and 10, 23 and 25), or 0 when all pairs agree.
int IncompletePair(const CreationPlan& plan);

// The records the creation forces for the missing salespeople and shared
// memory files.
long ForcedCount(int entry);

// Bytes needed by a file of the definition with that many records.
double FileSpaceFor(const FileDefinition& def, long count);

}  // namespace vc::appfiles

namespace vc::appfiles {

enum class PlanOutcome { Ready, AllExist, Unavailable };

// Examines the entries of the catalogue on disk: not wanted, missing (with
// the forced counts of entries 3 and 16) or existing (count and space);
// the free space of the company's drive. Unavailable after message 3 for
// the entry that could not be opened.
PlanOutcome ExaminePlan(const FileCatalogue& cat, const std::uint8_t* kvt001, CreationPlan& plan);

}  // namespace vc::appfiles
