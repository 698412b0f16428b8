// Building records of the tables file: the key of the table number, the
// data area, the field descriptors of a group definition. The layout is the
// one of records/tables.h, which reads them (TabDescriptorAt, TabValue).
#pragma once

#include <string_view>

#include "records/tables.h"

namespace vc::appfiles {

// Table number as its four-digit key in bytes 0-3, the data area blank.
records::TableRecord NewTableRecord(int number);
// Puts the key of the table number into bytes 0-3, the rest unchanged.
void SetTableNumber(records::TableRecord& rec, int number);
// The text into the data area at the offset, padded with blanks or cut to
// the width; nothing is written beyond the record.
void PutTableText(records::TableRecord& rec, int dataOffset, int width, std::string_view text);
// The four descriptor bytes (type, data offset, length, decimals) at the
// record offset of a group definition, as TabDescriptorAt reads them.
void PutTableDescriptor(records::TableRecord& rec, int recordOffset, const records::TabFieldDescriptor& field);

}  // namespace vc::appfiles
