// Keyed record files with damaged headers, records and index pages: the
// structural checker (its header checks and its walk over the B+ tree
// pages) and the record manager's open, reads, key walk and an add must
// end with their messages, a fatal stop or a result, never a crash, a leak
// or a hang. The first byte picks the data file or the index; the rest are
// changes to a small sound pair (a 16-bit position and a byte each).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/labels.h"
#include "core/run_error.h"
#include "platform/term_options.h"
#include "records/file_check.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "records/uf_index.h"

namespace {

using namespace vc::records;

constexpr int kRecordSize = 40;
constexpr int kKeyLength = 6;
constexpr int kRecords = 60;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void QuietUi() {
    RecordUi& ui = Records().ui;
    ui.warning = [](std::string_view) {};
    ui.fatal = [](std::string_view, int) {};
    ui.message = [](int, std::string_view, bool) {};
    ui.resetIndicators = [] {};
    ui.alarmSound = [] {};
    ui.errorSound = [] {};
    ui.openWaitBox = [](std::string_view) {};
    ui.closeWaitBox = [] {};
    ui.onlineWarning = [](std::string_view) { return 26; };
    ui.spinner = [] {};
    ui.messageClear = [] {};
    ui.progressStart = [](std::string_view, std::int32_t) {};
    ui.progressStep = [](std::int32_t) {};
}

struct Pair {
    std::string base, data, index;
};

// A data file and its index with some records, some of them freed.
const Pair& Template() {
    static Pair p = [] {
        Pair t;
        t.base = "/tmp/vc_record_fuzz_" + std::to_string(::getpid()) + "/F";
        std::filesystem::create_directories(t.base.substr(0, t.base.size() - 2));
        vc::platform::InstallHeadlessConsole("");
        ResetRecords();
        QuietUi();
        (void)CreateDataFile(t.base, kRecordSize, kRecords);
        (void)CreateIndexFile(t.base, 1, kKeyLength, 1, kRecords);
        UfHandle dh = 0, ih = 0;
        UfDescriptor dd, id;
        UfReset(dh, dd);
        UfReset(ih, id);
        (void)UfOpen(dh, dd, OpenMode::kExclusive, t.base, 0);
        (void)UfOpen(ih, id, OpenMode::kExclusive, t.base, 1);
        for (int i = 0; i < 45; ++i) {
            char key[kKeyLength + 1];
            std::snprintf(key, sizeof key, "K%05d", (i * 37) % 1000);
            std::uint8_t rec[kRecordSize] = {};
            std::memcpy(rec, key, kKeyLength);
            std::int32_t n = 0;
            (void)UfAddKeyed(dh, dd, ih, id, n, rec, sizeof rec, false, key);
            if (i % 4 == 3) {
                UfDeleteRec(dh, dd, n);
                (void)UfDeleteKey(ih, id, key, n);
            }
        }
        UfClose(ih, id);
        UfClose(dh, dd);
        t.data = ReadAll(t.base + ".DAT");
        t.index = ReadAll(t.base + ".IN1");
        return t;
    }();
    return p;
}

void Apply(std::string& bytes, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        const std::size_t span = bytes.size() < 4096 ? bytes.size() : 4096;
        std::size_t at = data[i] | data[i + 1] << 8;
        if (at % 4 != 0) at %= 64;  // three in four changes land in the headers
        at %= span + 1;
        if (at == span)
            bytes.resize(data[i + 2] * bytes.size() / 256);
        else
            bytes[at] = static_cast<char>(data[i + 2]);
    }
}

void Exercise(const std::string& base) {
    DataFileFacts facts;
    (void)CheckDataFile(base, &facts);
    std::vector<IndexEntry> entries;
    (void)CheckIndexFile(base, 1, &facts, &entries);
    UfHandle dh = 0, ih = 0;
    UfDescriptor dd, id;
    UfReset(dh, dd);
    UfReset(ih, id);
    try {
        (void)UfOpen(dh, dd, OpenMode::kExclusive, base, 0);
        (void)UfOpen(ih, id, OpenMode::kExclusive, base, 1, kKeyLength);
        if (dd.open) {
            std::uint8_t rec[kRecordSize];
            for (std::int32_t n = 0; n <= 70; ++n) (void)UfReadRec(dh, dd, n, rec, sizeof rec, false);
        }
        if (id.open) {
            char key[kKeyLength] = {};
            bool found = false;
            std::int32_t n = 0;
            (void)UfFindKey(ih, id, key, found, n);
            for (int i = 0; i < 200 && UfStatus() == kUfOk; ++i) (void)UfNextKey(ih, id, key, found, n);
        }
        if (dd.open && id.open) {
            std::uint8_t rec[kRecordSize] = {'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
            std::int32_t n = 0;
            (void)UfAddKeyed(dh, dd, ih, id, n, rec, sizeof rec, false, rec);
        }
    } catch (const vc::RunTimeError&) {
    } catch (const vc::ProgramExit&) {
    } catch (const vc::EJmp&) {
    }
    UfClose(ih, id);
    UfClose(dh, dd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Pair& t = Template();
    ResetRecords();
    QuietUi();
    std::string dat = t.data, idx = t.index;
    Apply(data[0] & 1 ? idx : dat, data + 1, size - 1);
    WriteAll(t.base + ".DAT", dat);
    WriteAll(t.base + ".IN1", idx);
    Exercise(t.base);
    return 0;
}
