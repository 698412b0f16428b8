// Item CSV of any bytes: splitting it and turning every field into code
// page 737 must not crash, leak or hang, and every record keeps its fields
// and their columns in step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "admin/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vc::admin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<CsvRecord> records;
    CsvError error;
    if (!ParseCsv(text, records, &error)) return 0;
    for (const CsvRecord& rec : records) {
        if (rec.fields.size() != rec.columns.size()) std::abort();
        for (std::size_t i = 0; i < rec.fields.size(); ++i) {
            std::string out;
            CsvFieldToCp737(rec, i, out, &error);
        }
        // A record written out after a first line reads back as the same
        // fields (after the first line, so that a byte-order mark that
        // opens the first field is a field's text, not the file's mark).
        std::vector<CsvRecord> again;
        if (!ParseCsv("h\n" + CsvLine(rec.fields), again, &error)) std::abort();
        bool blank = true;
        for (const auto& f : rec.fields) blank = blank && f.empty();
        if (!blank && (again.size() != 2 || again[1].fields != rec.fields)) std::abort();
    }
    return 0;
}
