/*
 * Sends screen dumps to a shared stream and keeps the reason for the first failed write. ToFile
 * and ToStdout give a sink its stream and the name used in messages; Write puts text there, and a
 * default sink drops it. The failure text is one per process, so it outlasts the sink that set it
 * until ResetFailure clears it.
 */
#include "platform/tty_dump_sink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/host_locale.h"

namespace vc::platform {

namespace {
std::string& FailureText() {
    static std::string text;
    return text;
}
}  // namespace

const std::string& DumpSink::Failure() { return FailureText(); }
void DumpSink::ResetFailure() { FailureText().clear(); }

DumpSink DumpSink::ToFile(const std::string& path) {
    DumpSink s;
    s.name_ = path;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr)
        throw std::runtime_error(Words("δεν ανοίγει το αρχείο ", "cannot open the file ") + path + ": " +
                                 (errno == ENOENT ? Words("ο κατάλογός του δεν υπάρχει", "its directory does not exist")
                                                  : ErrnoWords(errno)));
    s.out_ = std::shared_ptr<std::FILE>(f, [](std::FILE* p) { std::fclose(p); });
    return s;
}

DumpSink DumpSink::ToStdout() {
    DumpSink s;
    s.name_ = Words("την έξοδο", "standard output");
    // The deleter does nothing, as stdout is not the sink's to close.
    s.out_ = std::shared_ptr<std::FILE>(stdout, [](std::FILE*) {});
    return s;
}

void DumpSink::Write(const std::string& text) {
    if (!out_) return;
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out_.get()) == text.size();
    // Flushing at once brings out errors that buffering would otherwise hide until later.
    if (std::fflush(out_.get()) == 0 && written) return;
    if (!FailureText().empty()) return;
    // Copied first, because building the message can change errno.
    const int err = errno;
    FailureText() = Words("οι εικόνες της οθόνης δεν γράφτηκαν στο ", "the screens were not written to ") + name_ +
                    ": " + ErrnoWords(err);
}

}  // namespace vc::platform
