/*
 * Converts between the bytes of a forms file and form definitions in memory, and holds the checks
 * that both directions and LoadForm rely on. Reading goes from the directory to each form's
 * header, sizes the records from the header's counts, and only then copies them and checks the
 * fields. Writing runs the other way, filling in a directory entry just before it appends the form
 * it points to. Nothing is kept between calls, and failures come back as an error text or -1.
 */
#include "dialogs/frm_format.h"

#include "core/bytes.h"

#include <cstring>

namespace vc::dialogs {

// Looks only at the first 512 bytes, so the caller may pass a whole file or just its directory. On
// an error the entries stay empty.
FrmDirectory ReadFrmDirectory(std::span<const std::uint8_t> bytes) {
    FrmDirectory d;
    if (bytes.size() < kFrmDirectorySize) {
        d.error = "the directory is short (" + std::to_string(bytes.size()) + " of 512 bytes)";
        return d;
    }
    // Read as signed, so stored bytes FF FF count as -1 and are refused.
    const int n = GetI16(bytes.data(), 0);
    if (n < 0 || n > kFrmMaxForms) {
        d.error = "the directory counts " + std::to_string(n) + " forms (0 to 85 fit)";
        return d;
    }
    for (int i = 0; i < n; ++i) {
        // The count takes two bytes and each entry six: entry 84, the last possible, starts at 506
        // and ends with byte 511.
        const std::size_t at = 2 + 6 * static_cast<std::size_t>(i);
        d.entries.push_back({GetI16(bytes.data(), at), GetI16(bytes.data(), at + 2), GetU16(bytes.data(), at + 4)});
    }
    return d;
}

// The counts are widened before multiplying, so large ones cannot overflow. For example, 2 labels,
// 3 texts and 4 fields need 108 + 102 + 96 = 306 bytes, while 1926 texts need 65484, over the
// limit of 65480, and give -1.
std::int64_t FormRecordBytes(const FormHeader& h) {
    if (h.textCount < 0 || h.fieldCount < 0 || h.labelCount < 0) return -1;
    const std::int64_t n = std::int64_t{h.labelCount} * kFrmLabelSize + std::int64_t{h.textCount} * kFrmTextSize +
                           std::int64_t{h.fieldCount} * kFrmFieldSize;
    return n > static_cast<std::int64_t>(kFrmMaxRecordBytes) ? -1 : n;
}

std::string CheckFieldRecord(const FormField& f) {
    if (f.type >= kFieldTypeCount)
        return "field " + std::to_string(f.number) + " has the unknown type " + std::to_string(f.type);
    if (f.type == kFieldBits || f.type == kFieldYesNo) {
        // A yes/no field takes one bit whatever its size says. For a bits field, first bit 12 with
        // size 4 just fits (16), and first bit 13 with size 4 does not (17).
        const int bits = f.type == kFieldYesNo ? 1 : f.size;
        if (bits < 1 || f.FirstBit() + bits > 16)
            return "field " + std::to_string(f.number) + " takes bits beyond its 16-bit word";
    }
    return {};
}

namespace {

std::string FormName(const FrmEntry& e) { return std::to_string(e.form) + "-" + std::to_string(e.item); }

}  // namespace

// Stops at the first fault. Forms read before it remain in the result, so callers must look at
// error before using them.
FrmContents ReadFormsFile(std::span<const std::uint8_t> bytes) {
    FrmContents out;
    const FrmDirectory dir = ReadFrmDirectory(bytes);
    if (!dir.error.empty()) {
        out.error = dir.error;
        return out;
    }
    for (const FrmEntry& e : dir.entries) {
        const std::size_t at = std::size_t{e.position} * 16;
        // A form may not start inside the directory, and its header must lie wholly within the
        // bytes before it is copied.
        if (at < kFrmDirectorySize || at + kFrmHeaderSize > bytes.size()) {
            out.error = "form " + FormName(e) + " lies at " + std::to_string(at) + ", beyond the file's " +
                        std::to_string(bytes.size()) + " bytes";
            return out;
        }
        FormDefinition def;
        def.form = e.form;
        def.item = e.item;
        std::memcpy(&def.header, bytes.data() + at, kFrmHeaderSize);
        const std::int64_t need = FormRecordBytes(def.header);
        // Must come before the resizes below: a negative count turned into size_t would ask for an
        // enormous vector.
        if (need < 0 || at + kFrmHeaderSize + static_cast<std::size_t>(need) > bytes.size()) {
            out.error = "form " + FormName(e) + " counts " + std::to_string(def.header.labelCount) + " labels, " +
                        std::to_string(def.header.textCount) + " texts and " + std::to_string(def.header.fieldCount) +
                        " fields, which do not fit the file";
            return out;
        }
        const std::uint8_t* p = bytes.data() + at + kFrmHeaderSize;
        def.labels.resize(static_cast<std::size_t>(def.header.labelCount));
        def.texts.resize(static_cast<std::size_t>(def.header.textCount));
        def.fields.resize(static_cast<std::size_t>(def.header.fieldCount));
        // Labels, texts, fields is the order in the file; WriteFormsFile and the accessors of Form
        // follow the same order, so a change here has to be made there too.
        for (auto& l : def.labels) {
            std::memcpy(&l, p, kFrmLabelSize);
            p += kFrmLabelSize;
        }
        for (auto& t : def.texts) {
            std::memcpy(&t, p, kFrmTextSize);
            p += kFrmTextSize;
        }
        for (auto& f : def.fields) {
            std::memcpy(&f, p, kFrmFieldSize);
            p += kFrmFieldSize;
            const std::string bad = CheckFieldRecord(f);
            if (!bad.empty()) {
                out.error = "form " + FormName(e) + ": " + bad;
                return out;
            }
        }
        out.forms.push_back(std::move(def));
    }
    return out;
}

FrmBytes WriteFormsFile(const std::vector<FormDefinition>& forms) {
    FrmBytes out;
    if (forms.size() > static_cast<std::size_t>(kFrmMaxForms)) {
        out.error = std::to_string(forms.size()) + " forms do not fit one forms file (at most 85)";
        return out;
    }
    std::vector<std::uint8_t>& b = out.bytes;
    b.assign(kFrmDirectorySize, 0);
    PutI16(b.data(), 0, static_cast<std::int16_t>(forms.size()));
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const FormDefinition& def = forms[i];
        // A multiple of 16 for each form, since the directory is 512 bytes and every form is
        // padded at its end. That makes the division by 16 below exact.
        const std::size_t at = b.size();
        // The limit applies to where a form starts: the highest start is 65535 * 16 = 1048560, and
        // the last form may run on past it.
        if (at / 16 > 0xFFFF) {
            out.error = "the forms file grows beyond the 1 MB its positions can reach";
            out.bytes.clear();
            return out;
        }
        // b.data() is fetched anew for each form, because appending records can move the buffer.
        PutI16(b.data(), 2 + 6 * i, def.form);
        PutI16(b.data(), 4 + 6 * i, def.item);
        PutU16(b.data(), 6 + 6 * i, static_cast<std::uint16_t>(at / 16));
        // Works on a copy, so the caller's definition keeps its own counts; the link slots are
        // written as they stand.
        FormHeader h = def.header;
        h.labelCount = static_cast<std::int16_t>(def.labels.size());
        h.textCount = static_cast<std::int16_t>(def.texts.size());
        h.fieldCount = static_cast<std::int16_t>(def.fields.size());
        if (FormRecordBytes(h) < 0) {
            out.error = "form " + std::to_string(def.form) + "-" + std::to_string(def.item) +
                        " has more records than one form can hold";
            out.bytes.clear();
            return out;
        }
        auto append = [&b](const void* p, std::size_t n) {
            const auto* q = static_cast<const std::uint8_t*>(p);
            b.insert(b.end(), q, q + n);
        };
        append(&h, kFrmHeaderSize);
        for (const auto& l : def.labels) append(&l, kFrmLabelSize);
        for (const auto& t : def.texts) append(&t, kFrmTextSize);
        for (const auto& f : def.fields) append(&f, kFrmFieldSize);
        // Pads with zeros to the next multiple of 16. A first form with one text and one field
        // ends at 512 + 40 + 34 + 24 = 610, which becomes 624, so the next form gets position 39.
        b.resize((b.size() + 15) / 16 * 16, 0);
    }
    return out;
}

}  // namespace vc::dialogs
