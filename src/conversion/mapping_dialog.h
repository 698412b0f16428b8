// The dialog that asks which VAT category becomes which, the item-code range
// with its mask and the set of item categories, and keeps the answers in
// Conversion() for the update pass.
#pragma once

namespace vc::conversion {

// True when the mapping, the range and the set were all entered; false on Esc
// at any prompt. The mapping of an earlier company never carries over;
// keepCategories (going back to the dialog of the same company) starts the
// two categories from what was entered.
bool AskCategoryMapping(bool keepCategories = false);
// The dialog with its preview: after the category set, the items the
// mapping changes are counted (the same pass as the update) and shown with
// the warnings about the mapping in the frame's free rows, above the
// confirmation that follows. When nothing would change the operator is told
// and goes back to the dialog (Enter) or leaves (Esc). True when there is
// something to confirm; false on Esc.
bool AskMappingWithPreview();
// Asks one side of a pair (row 10 the old side, row 11 the new one); false
// only on Esc. A category without its table 100 + c opens the list of VAT
// categories and is asked again; 0 is not stored.
bool AskMappingValue(int pair, bool oldSide);
// Both sides empty or both set.
bool PairIsComplete(int pair);

}  // namespace vc::conversion
