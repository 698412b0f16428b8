// share-test: whether a directory several hosts mount can carry the lock
// protocol, tried as the workstations use it.
#pragma once

#include <string>

namespace vc::admin {

struct ShareTestOptions {
    int hosts = 2;          // runs that take part, each on its own host (or mount)
    int seconds = 10;       // how long they take turns
    int waitSeconds = 120;  // how long a run waits for the others to come
    bool buffered = false;  // the control run: the local disks' buffered I/O
};

// Run at once on every host against the same directory. The runs find
// each other through VCSHARE.DAT in dir (each holds the lock of a slot
// while it runs), check that a slot held elsewhere cannot be locked here,
// then take turns in a fixed order set by byte-range locks alone: in its
// turn a run takes the data lock, checks that the turn record and the
// bytes the previous run wrote are what it wrote, writes its own and lets
// go. Stale reads, lost writes and lock round trips are counted; each run
// prints its verdict and what to change. 0 only when the locks were
// exclusive and every read under them was fresh.
int ShareTest(const std::string& dir, const ShareTestOptions& options);

}  // namespace vc::admin
