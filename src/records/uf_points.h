// The numbers of the record files' fatal stops and problem boxes, as the
// boxes show them: a read or write that failed ends the program with the
// point it failed at; a damaged header or free chain shows its problem.
#pragma once

namespace vc::records {

enum class UfPoint : int {
    kNone = 0,  // a stop that is not a read or write (deadlock, open twice)
    kReadHeader = 1,
    kWriteHeader = 2,
    kReadFirstLeaf = 5,  // the open of an index
    kReadRecord = 10,
    kWriteRecord = 11,  // a rewrite, and the writes a pass held back
    kAddRecord = 12,    // the free chain's marker and the new record
    kFreeRecord = 13,   // the freed record's marker
    kFindKeyPage = 15,
    kNextKeyPage = 16,
    kPrevKeyPage = 17,
    kWriteUserArea = 18,
    kReadUserArea = 19,
    kInsertChildPage = 20,
    kInsertSplitPage = 21,     // the page split and the page it gives
    kInsertNextPage = 22,      // the page after a split, read ...
    kInsertNextPageLink = 23,  // ... and written with its new link
    kWritePage = 24,           // a page an insertion changed, and pages written back
    kInsertRootPage = 25,
    kDeleteKeyPage = 30,
};

constexpr int PointNumber(UfPoint p) { return static_cast<int>(p); }

// The problem boxes ("Πολύ σοβαρό πρόβλημα : n").
enum class UfProblemNo : int {
    kDamagedHeader = 1,      // keys of another length, capacity or format bits wrong
    kWriteOutOfFile = 2,     // a rewrite of a record number outside the file
    kFreeHeadNotFree = 3,    // the free chain's head is not a freed record
    kFreeLinkOutOfFile = 4,  // a freed record links outside the file
    kFreeOutOfFile = 5,      // a record number outside the file to free
    kFreedTwice = 6,         // the record to free is free already
};

}  // namespace vc::records
