// Creating the files of the catalogue and writing their first contents;
// used by the sizing form and, without questions, by the installation tool.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "appfiles/catalogue.h"
#include "appfiles/periods.h"
#include "records/file_create.h"

namespace vc::appfiles {

records::FileDefinition ToRecordsDefinition(const FileDefinition& def);

// Whether the data part of the entry exists.
bool EntryExists(const FileDefinition& def);

// Creates the entry with that many records (memo files of entries 19 and 32
// included); true on success.
bool CreateCatalogueEntry(const FileCatalogue& cat, int entry, std::int32_t count);

// The first contents of a new file: salespeople 1 to 99, the shared memory
// record, the account movements header from the previous year, the cheque
// parameters file; the item header with the periods given (entry 2).
void WriteFirstContents(const FileCatalogue& cat, int entry, const PeriodTable* periods);

// The item file header of a new year: warehouse count when 0, the sets,
// and the period table.
bool InitialiseItemFile(const FileDefinition& def, const PeriodTable& periods);

// The cheque parameters file "@FPRMAX": 512 bytes, 1 at 150 to 154.
std::string NewChequeParameters();

// The 90-byte header of a memo file.
std::array<std::uint8_t, 90> MemoHeader(int entry);

// Every wanted application file of the current year that is missing, with
// the counts given per entry (0: not created; entries 3 and 16 always when
// missing), and their first contents. For the installation tool. False when
// a creation failed (the files made so far stay).
bool CreateYearFiles(const std::array<std::int32_t, kCatalogueSize + 1>& counts, const PeriodTable& periods);

}  // namespace vc::appfiles

namespace vc::appfiles {

struct CreationPlan;

// Creates, in number order, every missing entry of the plan with a count of
// at least 1 (entries 3 and 16 always), each followed by its first
// contents; enterPeriods gives the item file's periods (false: the
// creation stops). onEntry(entry, done) lets the form show its progress.
bool CreatePlannedFiles(const FileCatalogue& cat, const CreationPlan& plan,
                        const std::function<bool(PeriodTable&)>& enterPeriods,
                        const std::function<void(int, bool)>& onEntry = {});

}  // namespace vc::appfiles
