// The checks an open can afford on an application file before the program
// works on it: each part's header against its length and against the
// record size and key lengths of its catalogue entry, and each index's
// pages from the root to the first leaf (records/open_check.h).
#pragma once

#include <string>

#include "appfiles/app_file.h"

namespace vc::appfiles {

struct AtOpen {
    // The record size of the catalogue: files still to be brought up to the
    // system's version may have the record size of an older layout (the
    // version steps convert them), and are only checked against their length.
    bool catalogueRecordSize = true;
    // Every index's leaf chain too (an import, which writes into the leaves,
    // asks for it).
    bool leaves = false;
};

// Every open part of f (data, indexes 1 to indexes), as catalogue entry
// `entry` describes it. Empty when they pass, else the first fault, with
// the file's name.
std::string CheckAppFileAtOpen(AppFile& f, int entry, int indexes, AtOpen what = {});

}  // namespace vc::appfiles
