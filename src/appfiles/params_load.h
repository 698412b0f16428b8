// The company's working state before its files are opened: file variables,
// optional blocks, settings of the application definition, the tables file.
#pragma once

#include "records/open_mode.h"

namespace vc::appfiles {

void SetUpFileVariables();
// False when memory runs out.
bool ReserveOptionalBlocks();
// Settings of KVT000 and KVT001, the year number 1, the item and accounts
// header values, reminders, the selected warehouse, the small files.
void LoadSettings();
// Opens the tables file of the company (catalogue entry 15); false after
// its message.
bool OpenCompanyTables(records::OpenMode mode);

}  // namespace vc::appfiles
