// Forms files (".FRM") from any bytes: the directory and the forms reader
// must not crash, leak or hang. The first byte picks raw bytes or changes
// to a small valid file (pairs of a 16-bit position and a byte), so that
// the damage also lands behind a sound directory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dialogs/frm_format.h"

namespace {

using namespace vc::dialogs;

std::vector<std::uint8_t> Template() {
    std::vector<FormDefinition> forms(2);
    for (int n = 0; n < 2; ++n) {
        FormDefinition& f = forms[static_cast<std::size_t>(n)];
        f.form = static_cast<std::int16_t>(9901 + n);
        f.item = 1;
        f.header.frameLeft = 5;
        f.header.frameRight = 70;
        f.header.frameTop = 3;
        f.header.frameBottom = 20;
        f.header.frameOn = 1;
        f.texts.resize(2);
        f.labels.resize(1);
        f.fields.resize(3);
        for (std::size_t i = 0; i < f.fields.size(); ++i) {
            FormField& fl = f.fields[i];
            fl.number = static_cast<std::uint8_t>(i + 1);
            fl.col = 20;
            fl.row = static_cast<std::uint8_t>(5 + i);
            fl.size = 10;
            fl.width = 10;
            fl.offset = static_cast<std::uint16_t>(i * 11);
        }
    }
    return WriteFormsFile(forms).bytes;
}

void Read(const std::vector<std::uint8_t>& bytes) {
    (void)ReadFrmDirectory(bytes);
    const FrmContents c = ReadFormsFile(bytes);
    for (const FormDefinition& f : c.forms) {
        (void)FormRecordBytes(f.header);
        for (const FormField& fl : f.fields) (void)CheckFieldRecord(fl);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        Read(std::vector<std::uint8_t>(data + 1, data + size));
        return 0;
    }
    static const std::vector<std::uint8_t> base = Template();
    std::vector<std::uint8_t> bytes = base;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
        const std::size_t at = (data[i] | data[i + 1] << 8) % (bytes.size() + 1);
        if (at == bytes.size())
            bytes.resize(data[i + 2] * bytes.size() / 256);  // cut the file
        else
            bytes[at] = data[i + 2];
    }
    Read(bytes);
    return 0;
}
