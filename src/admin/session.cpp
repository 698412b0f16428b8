/*
 * Puts the process into an installation and turns the libraries' results into text for the user.
 * EnterInstallation comes first: it changes the current directory, resets the libraries' global
 * state through FreshState and, unless it is creating, loads the system record that the company,
 * access level and work date are then set in. The text helpers bring code page 737 messages and
 * error codes to UTF-8, in Greek or English by the locale.
 */
#include "admin/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "appfiles/catalogue.h"
#include "appfiles/state.h"
#include "console/startup.h"
#include "console/state.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "dialogs/state.h"
#include "platform/clock.h"
#include "platform/file_modes.h"
#include "platform/file_systems.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/host_locale.h"
#include "platform/host_path.h"
#include "platform/key_script.h"
#include "records/os_error_text.h"
#include "records/records_state.h"
#include "records/userfields_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace fs = std::filesystem;
using platform::Words;

namespace {

// A code page 737 notice on standard error, one line per "|" part.
void PrintNotice(std::string_view text) {
    std::string out = "vatconv-admin: ";
    // The text is split after its conversion to UTF-8, where the byte of "|" cannot be part of a
    // longer character. Further lines are indented to stand under the first one's text.
    for (char c : Utf8(text)) out += c == '|' ? std::string("\n               ") : std::string(1, c);
    std::fprintf(stderr, "%s\n", out.c_str());
}

// Each library is reset before its settings are made, so that the reset does not undo them. The
// console must be a HeadlessConsole, because ScreenLines casts to that type.
void FreshState() {
    platform::SetConsole(
        std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(""), platform::DumpSink{}));
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    records::Records().englishFaults = !platform::MessagesInGreek();
    // A notice of the record files does not stop the work: it is printed.
    records::Records().ui.notice = [](std::string_view text) { PrintNotice(text); };
    records::ResetUserFields();
    shell::ResetShell();
    appfiles::ResetAppFiles();
    shell::Shell().appCode = std::string(kAppCode);
    shell::Shell().installationName = std::string(kAppCode);
    shell::Shell().definitionName = std::string(kDefinitionName);
    shell::Shell().multiCompany = true;
}

}  // namespace

// The change of directory lasts for the whole process, also when a later check throws. A relative
// dir is taken from the current directory, so a second call with it would look inside the first.
void EnterInstallation(const std::string& dir, bool create) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        throw AdminError(dir + Words(": δεν είναι κατάλογος", ": not a directory"));
    if (create) fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec))
        throw AdminError(Words("ο κατάλογος ", "the directory ") + dir +
                         (create ? Words(" δεν φτιάχνεται: ", " cannot be made: ") + ErrnoCause(ec.value())
                                 : Words(" δεν υπάρχει", " does not exist")));
    if (::chdir(dir.c_str()) != 0)
        throw AdminError(Words("δεν μπορώ να μπω στον κατάλογο ", "cannot enter the directory ") + dir + ": " +
                         ErrnoCause(errno));
    FreshState();
    platform::FollowInstallationModes();
    // A new installation has no system record to load yet; its company, access level and work date
    // are not set here.
    if (create) return;
    // A load that fails because of the share is reported in the share's own words; otherwise it
    // would pass below for a missing installation.
    if (fs::exists("SYSTEM.UIO") && !console::LoadSystemRecord() && !platform::LastShareProblem().empty())
        throw AdminError(Utf8(platform::LastShareProblem()));
    if (!fs::exists("SYSTEM.UIO") || !console::LoadSystemRecord())
        throw AdminError(Words("δεν υπάρχει εγκατάσταση στον κατάλογο ", "there is no installation in the directory ") +
                         dir + Words(" (λείπει το SYSTEM.UIO· τρέξτε init)", " (SYSTEM.UIO is missing; run init)"));
    if (const std::string fault = appfiles::InstallationPathsFault(); !fault.empty())
        throw AdminError(Words("η εγκατάσταση στον κατάλογο ", "the installation in the directory ") + dir +
                         Words(" δεν χρησιμοποιείται: ", " is not used: ") + FaultText(fault));
    // These follow the load, which would overwrite them. A work date found in the record is kept;
    // only 0 is replaced by today.
    console::Sys().SetCompanyNumber(0);
    console::Sys().SetAccessLevel(0);
    if (console::Sys().WorkDate() == 0) console::Sys().SetWorkDate(Today());
}

void SelectCompany(int company) { console::Sys().SetCompanyNumber(static_cast<std::int16_t>(company)); }

std::uint16_t Today() {
    const platform::LocalDateTime now = platform::LocalNow();
    // PackDate is given the year counted from 1900: 2024 goes in as 124.
    return dialogs::PackDate(now.day, now.month, now.year - 1900);
}

std::string HostPathOf(std::string_view suitePath) { return platform::ResolveHostPath(suitePath).path; }

void MakeDirectory(std::string_view suitePath) {
    // One level at a time through the file layer, so that each directory
    // follows the one it is made in.
    std::string p(suitePath);
    for (char& c : p)
        if (c == '\\') c = '/';
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Each pass makes the path up to the next slash: "DATA\C01\" has become "DATA/C01", so "DATA"
    // is made first, then "DATA/C01". The search starts at 1 to pass over a leading slash. A level
    // that exists already is no error, so the call can be repeated.
    for (std::size_t at = p.find('/', 1);; at = p.find('/', at + 1)) {
        const std::string level = at == std::string::npos ? p : p.substr(0, at);
        const std::uint16_t err = platform::OsCreateDirectory(level);
        if (err != 0 && err != platform::kErrAlreadyExists)
            throw AdminError(Words("δεν μπορώ να δημιουργήσω τον κατάλογο ", "cannot make the directory ") + level +
                             ": " + ErrorCause(err));
        if (at == std::string::npos) break;
    }
}

std::string Utf8(std::string_view cp737) {
    // Host paths inside the libraries' texts are UTF-8 already: a Greek
    // letter of a directory's name (two bytes, the first 0xCD to 0xCF) is
    // kept as it is; those bytes in code page 737 are frame characters,
    // which no message puts before a Greek letter.
    std::string out;
    std::size_t from = 0;
    // from marks the start of the text not yet converted. For the bytes 41 CE B1 42 the pair is
    // met at i = 1: "A" is converted, CE B1 (the UTF-8 of α) is copied as it is, from becomes 3,
    // and the "B" is converted after the loop.
    for (std::size_t i = 0; i + 1 < cp737.size(); ++i) {
        const auto a = static_cast<unsigned char>(cp737[i]), b = static_cast<unsigned char>(cp737[i + 1]);
        if (a >= 0xCD && a <= 0xCF && b >= 0x80 && b <= 0xBF) {
            out += Cp737ToUtf8(cp737.substr(from, i - from));
            out.append(cp737.substr(i, 2));
            from = i + 2;
            ++i;
        }
    }
    out += Cp737ToUtf8(cp737.substr(from));
    return out;
}

std::string FaultText(std::string_view cp737) {
    std::string s = Utf8(cp737);
    // The search resumes at the same place, which now holds a blank, so it moves on: "a|b" becomes
    // "a b".
    for (std::size_t at = s.find('|'); at != std::string::npos; at = s.find('|', at)) s[at] = ' ';
    return s;
}

namespace {

std::string EnglishCause(std::uint16_t error) {
    using namespace platform;
    switch (error) {
        case kErrDiskFull:
            return "the disk is full";
        case kErrWriteShort:
            return "less was written than should have been (is the disk full?)";
        case kErrReadShort:
            return "the file is shorter than it should be";
        case kErrFileNotFound:
            return "the file does not exist";
        case kErrPathNotFound:
            return "the directory does not exist";
        case kErrAccessDenied:
            return "access is not allowed";
        case kErrSharingViolation:
            return "another program uses it";
        case kErrLockViolation:
            return "another program has it locked";
        case kErrWriteProtect:
            return "the disk is read-only";
        case kErrFileExists:
        case kErrAlreadyExists:
            return "it exists already";
        case kErrFilenameTooLong:
            return "the path is too long";
        case kErrLinkRefused:
            return "it is a symbolic link, which is not followed";
        case kErrTooManyOpenFiles:
            return "too many open files";
        // A code without words of its own is still reported by its number.
        default: {
            std::string t = "error ";
            t += std::to_string(error);
            return t;
        }
    }
}

}  // namespace

std::string ErrorCause(std::uint16_t error) {
    // The Greek words come from the record library in code page 737 and need converting; the
    // English ones are plain ASCII.
    return platform::MessagesInGreek() ? Utf8(records::OsErrorCause(error)) : EnglishCause(error);
}

std::string ErrnoCause(int err) { return platform::ErrnoWords(err); }

std::string Counted(long long n, const char* one, const char* many, const char* oneEnglish, const char* manyEnglish) {
    // Only exactly 1 takes the singular; 0 gives "0 items".
    return std::to_string(n) + " " + (n == 1 ? Words(one, oneEnglish) : Words(many, manyEnglish));
}

std::string ScreenLines() {
    // The cast is unchecked, so this may be called only after EnterInstallation has put the
    // headless console in place.
    const auto& con = static_cast<const platform::HeadlessConsole&>(platform::Console());
    const std::string text = con.ScreenText();
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text; at then passes the size and
        // ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Lines left empty once their trailing blanks are gone are dropped, and so are those of
        // exactly four hyphens.
        if (line.empty() || line == "----") continue;
        out += "  " + line + "\n";
    }
    return out;
}

}  // namespace vc::admin
