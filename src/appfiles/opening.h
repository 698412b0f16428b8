// Opening and closing the application files of the current company's year,
// with the version check and its upgrade, and the document and movement
// pairs that the version steps open and close.
#pragma once

namespace vc::appfiles {

// Open mode: 0 exclusive, 1 shared. True when every file is open and the
// year's checks passed; false after the reason was shown, with everything
// it opened closed again.
bool OpenApplicationFiles(int mode);
void CloseApplicationFiles();

bool OpenSalesDocuments(int mode);
bool OpenPurchaseDocuments(int mode);
void CloseSalesDocuments();
void ClosePurchaseDocuments();
bool OpenMovements(int which, int mode);  // 1 accounts movements, 2 item movements
void CloseMovements(int which);

}  // namespace vc::appfiles
