// The open forms file, the forms marks and the loading of forms.
#include "dialogs/forms.h"

#include "console/message_box.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/ascii_case.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/heap.h"
#include "core/run_error.h"
#include "dialogs/state.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>

namespace vc::dialogs {

namespace {

constexpr std::size_t kMaxFormMarks = 16;

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = UpperAscii(c);
    return r;
}

// A handle of 0 stands for no open file. The bytes in formsDirectory are left as they were, which
// is why LoadForm tests the handle before it searches them.
void CloseFormsFile() {
    DialogsState& s = Dialogs();
    platform::FileHandle h = s.formsHandle;
    if (h != 0) platform::OsClose(h);
    s.formsHandle = 0;
    s.formsName.clear();
    s.formsFileSize = 0;
}

void Damaged(const std::string& path) { console::MessageBox(console::MessageText(16, path)); }

// No separator is put between directory and name, so FormsDirectory has to end with its own. The
// extension is added to full paths too, so callers pass names without it.
std::string FormsPath(std::string_view name) {
    std::string path(name);
    if (path.find('\\') == std::string::npos) path = std::string(console::Sys().FormsDirectory()) + path;
    return path + ".FRM";
}

}  // namespace

// The slot holds index + 1: with three fields, 3 gives the last field, while 0 or 4 falls back to
// the first.
FormField* Form::Current() {
    if (FieldCount() <= 0) return nullptr;
    const std::uint32_t c = header.currentField;
    return Field(c >= 1 && c <= static_cast<std::uint32_t>(FieldCount()) ? static_cast<int>(c - 1) : 0);
}

// A null field leaves the current one unchanged. The field must belong to this form, because its
// index is its distance from Fields().
void Form::SetCurrent(const FormField* f) {
    if (f) header.currentField = static_cast<std::uint32_t>(IndexOf(f) + 1);
}

const std::string& OpenFormsName() { return Dialogs().formsName; }

bool OpenFormsFile(std::string_view name) {
    DialogsState& s = Dialogs();
    if (name.empty()) {
        // Tested before MarkHeap, so a refused call leaves no mark behind and must not be paired
        // with ReleaseForms.
        if (s.formMarks.size() >= kMaxFormMarks) {
            console::MessageBox("Ανεπαρκής μνήμη"_cp);
            return false;
        }
        std::int32_t mark = 0;
        MarkHeap(mark);
        s.formMarks.push_back(mark);
        return true;
    }
    name = name.substr(0, 80);
    const std::string openName = Upper(name.substr(0, 15));
    // Both names are in upper case here, so "fl00" finds an open "FL00" and the file is not read
    // again.
    if (s.formsHandle != 0 && openName == s.formsName) return true;
    CloseFormsFile();
    const std::string path = FormsPath(name);
    platform::FileHandle h = 0;
    // Keeps the upper four bits of the shared mode and replaces the access bits with read access.
    const std::uint16_t mode = static_cast<std::uint16_t>((SharedOpenMode() & 0xF0) | platform::kAccessRead);
    if (platform::OsOpen(h, path, mode, false) != 0) {
        console::MessageBox("Το αρχείο Φορμών "_cp.str() + path + " δεν υπάρχει."_cp.str());
        return false;
    }
    std::uint32_t size = 0;
    std::uint16_t done = 0;
    // Cleared first because ReadFrmDirectory runs even after a failed read; zeros then count as no
    // forms instead of showing the previous file's entries.
    s.formsDirectory.fill(0);
    const bool read = platform::OsSize(h, size) == 0 && size >= kFrmDirectorySize &&
                      platform::OsRead(h, s.formsDirectory.data(), 0, done, kFrmDirectorySize) == 0;
    const FrmDirectory dir = ReadFrmDirectory(s.formsDirectory);
    if (!read || !dir.error.empty()) {
        platform::OsClose(h);
        Damaged(path);
        return false;
    }
    // The state is set only once the directory has passed, so after a failure no file counts as
    // open.
    s.formsHandle = h;
    s.formsName = openName;
    s.formsFileSize = size;
    return true;
}

void ReleaseForms() {
    DialogsState& s = Dialogs();
    if (s.formMarks.empty()) RunError(kRunErrorMarkStackEmpty);
    // Copied out before the pop, which would invalidate a reference to the last element. Form
    // pointers obtained since this mark must not be used afterwards.
    std::int32_t mark = s.formMarks.back();
    s.formMarks.pop_back();
    ReleaseHeap(mark);
}

bool LoadForm(int form, int item, Form*& out) {
    DialogsState& s = Dialogs();
    out = nullptr;
    const int wanted = form < 0 ? -form : form;
    const FrmDirectory dir = ReadFrmDirectory(s.formsDirectory);
    const FrmEntry* entry = nullptr;
    // If two entries carry the same form and item, the first one wins.
    if (s.formsHandle != 0)
        for (const FrmEntry& e : dir.entries)
            if (e.form == wanted && e.item == item) {
                entry = &e;
                break;
            }
    if (!entry) {
        // Form number 0 stays silent as well. Damage found further down is reported even for a
        // negative number.
        if (form > 0)
            console::MessageBox("Ανύπαρκτη φόρμα : "_cp.str() + std::to_string(form) + "-" + std::to_string(item));
        return false;
    }
    const std::string path = FormsPath(s.formsName);
    platform::FileHandle h = s.formsHandle;
    const std::uint32_t at = std::uint32_t{entry->position} * 16;
    FormHeader header{};
    std::uint16_t done = 0;
    // The sum is taken in 64 bits and compared with the size noted at opening. Position 32 is the
    // lowest accepted, since 32 * 16 = 512 is the first byte after the directory.
    if (at < kFrmDirectorySize || std::uint64_t{at} + kFrmHeaderSize > s.formsFileSize ||
        platform::OsRead(h, &header, static_cast<std::int32_t>(at), done, kFrmHeaderSize) != 0) {
        Damaged(path);
        return false;
    }
    // A result of at most 65480 plus the 40-byte header gives 65520, so the block size below fits
    // its 16-bit argument.
    const std::int64_t records = FormRecordBytes(header);
    if (records < 0 || std::uint64_t{at} + kFrmHeaderSize + static_cast<std::uint64_t>(records) > s.formsFileSize) {
        Damaged(path);
        return false;
    }
    void* block = nullptr;
    GetBlock(block, static_cast<std::uint16_t>(kFrmHeaderSize + static_cast<std::size_t>(records)));
    auto* f = static_cast<Form*>(block);
    std::memcpy(&f->header, &header, kFrmHeaderSize);
    if (records > 0 && platform::OsRead(h, reinterpret_cast<std::uint8_t*>(block) + kFrmHeaderSize, -1, done,
                                        static_cast<std::uint16_t>(records)) != 0) {
        TrackedFree(block);
        Damaged(path);
        return false;
    }
    for (int i = 0; i < f->FieldCount(); ++i) {
        FormField& fd = f->Fields()[i];
        // One bad field rejects the whole form; the block is freed and out stays null.
        if (!CheckFieldRecord(fd).empty()) {
            TrackedFree(block);
            Damaged(path);
            return false;
        }
        // Colour 0 means the system's field colour; only the low four bits of look change, so
        // first bit and move counts survive.
        if (fd.Colour() == 0)
            fd.look = static_cast<std::uint16_t>((fd.look & ~15u) |
                                                 (console::Sys().Byte(console::sysoff::kFormFieldColour) & 15));
        // Links the fields into a ring of index + 1 values. With three fields, the first gets prev
        // 3 and next 2, the last prev 2 and next 1; a single field points to itself.
        fd.prev = static_cast<std::uint32_t>((i + f->FieldCount() - 1) % f->FieldCount() + 1);
        fd.next = static_cast<std::uint32_t>((i + 1) % f->FieldCount() + 1);
    }
    FormHeader& hd = f->header;
    // Overwrites whatever the file stored in the link slots, so editing starts at the first field.
    hd.firstField = f->FieldCount() > 0 ? 1 : 0;
    hd.currentField = hd.firstField;
    hd.firstText = f->TextCount() > 0 ? 1 : 0;
    hd.firstLabel = hd.currentLabel = f->LabelCount() > 0 ? 1 : 0;
    out = f;
    return true;
}

}  // namespace vc::dialogs
