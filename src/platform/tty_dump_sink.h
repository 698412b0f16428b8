// Where screen dumps go: appended to a file, written to standard output, or
// nowhere.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace vc::platform {

class DumpSink {
public:
    // Why screens were lost in this run, "" when none was: the first write
    // that failed (UTF-8, with the file's name), so that the program can end
    // with a message and an exit code that tell it.
    static const std::string& Failure();
    static void ResetFailure();

    // Nowhere.
    DumpSink() = default;
    // Appends to path; std::runtime_error when it can't be opened.
    static DumpSink ToFile(const std::string& path);
    static DumpSink ToStdout();

    bool active() const { return out_ != nullptr; }
    void Write(const std::string& text);

private:
    std::shared_ptr<std::FILE> out_;
    std::string name_;
};

}  // namespace vc::platform
