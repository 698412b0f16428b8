// Items of a company: import from CSV, export to CSV, and the item file as
// these commands open it.
#pragma once

#include <string>

#include <vector>

#include "admin/item_rows.h"
#include "admin/session.h"
#include "appfiles/app_file.h"
#include "appfiles/import_journal.h"

namespace vc::admin {

// The item file fails the checks an open can afford.
class DamagedItemFile : public AdminError {
public:
    using AdminError::AdminError;
};

// Opens the current company's item file of year 1, for writing with both
// indexes, for reading the data file alone: shared when TASK names a
// workstation, else exclusive. Throws AdminError when it is missing or
// another program holds it, and DamagedItemFile when what it opened fails
// the checks an open can afford (appfiles/open_check.h).
void OpenItemFile(appfiles::AppFile& items, bool writing = true);
// The path of the item file (without extension).
std::string ItemFilePath();
// The warehouse count the item file was built for.
int ItemFileWarehouses(appfiles::AppFile& items);

// `import-items DIR N FILE`. Gives the exit code (1 with the bad rows listed).
int ImportItems(const std::string& dir, int company, const std::string& file);

// Adds checked rows to the current company (its parameters loaded), with
// no journal: for a company just made (the demo). The exit code (1 with the
// rows whose codes the item file holds printed).
int WriteItemRows(int company, const std::vector<ItemRow>& rows, const std::string& source);

// `export-items DIR N`: CSV on standard output.
int ExportItems(const std::string& dir, int company);

}  // namespace vc::admin
