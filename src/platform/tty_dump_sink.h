// Where screen dumps go: appended to a file, written to standard output, or
// nowhere.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace vc::platform {

class DumpSink {
public:
    // Nowhere.
    DumpSink() = default;
    // Appends to path; std::runtime_error when it can't be opened.
    static DumpSink ToFile(const std::string& path);
    static DumpSink ToStdout();

    bool active() const { return out_ != nullptr; }
    void Write(const std::string& text);

private:
    std::shared_ptr<std::FILE> out_;
};

}  // namespace vc::platform
