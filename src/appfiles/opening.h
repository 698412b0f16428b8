// Opening and closing the application files of the current company's year,
// with the version check and its upgrade, and the document and movement
// pairs that the version steps open and close.
#pragma once

#include "records/open_mode.h"

namespace vc::appfiles {

// Open mode: 0 exclusive, 1 shared. True when every file is open and the
// year's checks passed; false after the reason was shown, with everything
// it opened closed again.
bool OpenApplicationFiles(records::OpenMode mode);
void CloseApplicationFiles();

bool OpenSalesDocuments(records::OpenMode mode);
bool OpenPurchaseDocuments(records::OpenMode mode);
void CloseSalesDocuments();
void ClosePurchaseDocuments();
bool OpenMovements(int which, records::OpenMode mode);  // 1 accounts movements, 2 item movements
void CloseMovements(int which);

}  // namespace vc::appfiles
