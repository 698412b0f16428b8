// The checks of a record file that an open can afford before anything is
// written into it: the header against the file's length and against the
// record size or key length the caller's records have, and an index's
// header against its pages on the way from the root to the first leaf;
// optionally every level along its chain, the leaves first (order and
// links), then the inner pages (each separator the highest key of the page
// it leads to), which are a small part of the leaves. Without that they
// read a few blocks, not the file; the checker (file_check.h) is the whole
// check.
#pragma once

#include <cstdint>
#include <string>

#include "records/uf_file.h"

namespace vc::records {

struct OpenCheck {
    std::uint16_t recordSize = 0;  // data file: the caller's record size (0: any)
    int keyLength = 0;             // index: the caller's key length (0: any)
    bool leaves = false;           // index: walk every level's chain too
};

// The file open in d (data or index, shared or exclusive; a shared one is
// read under its locks). Empty when the checks pass, else the first fault,
// with the file's name, in the checker's words.
std::string CheckOpenedFile(UfHandle& h, UfDescriptor& d, const OpenCheck& expect);

}  // namespace vc::records
