#include "platform/tty_dump_sink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vc::platform {

DumpSink DumpSink::ToFile(const std::string& path) {
    DumpSink s;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr)
        throw std::runtime_error("δεν ανοίγει το αρχείο " + path + ": " + std::strerror(errno));
    s.out_ = std::shared_ptr<std::FILE>(f, [](std::FILE* p) { std::fclose(p); });
    return s;
}

DumpSink DumpSink::ToStdout() {
    DumpSink s;
    s.out_ = std::shared_ptr<std::FILE>(stdout, [](std::FILE*) {});
    return s;
}

void DumpSink::Write(const std::string& text) {
    if (!out_) return;
    std::fwrite(text.data(), 1, text.size(), out_.get());
    std::fflush(out_.get());
}

}  // namespace vc::platform
