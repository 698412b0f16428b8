// Workstations on several hosts: the mounts of the GlusterFS test bed
// (gluster_bed.sh), programs started on one of them, files read through
// another.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vc::multihost {

// The bed's three mount points (VC_MOUNTS); empty outside the bed.
std::vector<std::string> Mounts();

// Skips the test when it does not run inside the bed.
#define VC_NEED_BED()                                                                            \
    do {                                                                                         \
        if (::vc::multihost::Mounts().size() < 3)                                                \
            GTEST_SKIP() << "runs inside tests/multihost/gluster_bed.sh (ctest test multihost)"; \
    } while (0)

struct Ended {
    bool inTime = false;  // false: still running at the deadline, then killed
    int code = -1;        // exit code, 128 + signal when killed by one
    std::string out, err;
};

// A program started in cwd with the arguments and environment additions
// (NAME=value; TASK is removed unless given), its output kept in files
// named by tag in the scratch directory.
class Started {
public:
    Started() = default;
    Started(const std::string& scratch, const std::string& tag, const std::string& cwd,
            const std::vector<std::string>& argv, const std::vector<std::string>& env);
    int pid() const { return pid_; }
    // Waits at most seconds; a program still running then is killed.
    Ended Wait(double seconds);

private:
    int pid_ = -1;
    std::string out_, err_;
};

// vatconv-admin with the arguments, as workstation task (0: none), waited for.
Ended Admin(const std::string& scratch, const std::vector<std::string>& args, int task = 0, double seconds = 120);
Started StartAdmin(const std::string& scratch, const std::string& tag, const std::vector<std::string>& args, int task);
// vatconv --headless in the installation dir with the key script, as
// workstation task; the screens dumped go to tag.screens.
Started StartProgram(const std::string& scratch, const std::string& tag, const std::string& dir,
                     const std::string& keys, int task);
// The screens a program of the tag dumped, each ending with its "----" line.
std::vector<std::string> Screens(const std::string& scratch, const std::string& tag);

std::string ReadAll(const std::string& path);
// A file another host wrote (its first `most` bytes), read past what this
// host has cached of it.
std::string ReadShared(const std::string& path, std::size_t most = SIZE_MAX);
void WriteAll(const std::string& path, const std::string& bytes);
// The mount's glusterfs client process (pid file of the bed).
int ClientPid(int mount);
// Mounts mount n (1 to 3) of the bed again; true when it answers.
bool Remount(int mount);

// The CSV lines of items code,description,category,vat (with the header).
std::string ItemsCsv(const std::vector<std::vector<std::string>>& rows);
// The rows of an export (header first), split into fields.
std::vector<std::vector<std::string>> ParseExport(const std::string& csv);

// The count field of a data file's header (its highest record in use).
std::int32_t RecordCount(const std::string& dataFile);

}  // namespace vc::multihost
