#include "admin/csv.h"

#include "platform/host_locale.h"

#include "core/cp737.h"

namespace vc::admin {

using platform::Words;

namespace {

// Characters (not bytes) from the start of the line up to byte offset pos.
std::size_t ColumnOf(std::string_view text, std::size_t lineStart, std::size_t pos) {
    std::size_t col = 1;
    for (std::size_t i = lineStart; i < pos && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;
    return col;
}

class Parser {
public:
    explicit Parser(std::string_view t) : text_(t) {}

    bool Run(std::vector<CsvRecord>& out, CsvError* error) {
        while (pos_ < text_.size()) {
            if (AtLineEnd()) {  // a blank line
                SkipLineEnd();
                continue;
            }
            CsvRecord rec;
            rec.line = line_;
            if (!Record(rec, error)) return false;
            out.push_back(std::move(rec));
        }
        return true;
    }

private:
    bool AtLineEnd() const {
        return text_[pos_] == '\n' || (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ||
               text_[pos_] == '\r';
    }
    void SkipLineEnd() {
        if (text_[pos_] == '\r') ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        ++line_;
        lineStart_ = pos_;
    }
    bool Fail(CsvError* error, std::string what) const {
        if (error) {
            error->line = line_;
            error->column = ColumnOf(text_, lineStart_, pos_);
            error->what = std::move(what);
        }
        return false;
    }

    bool Record(CsvRecord& rec, CsvError* error) {
        for (;;) {
            rec.columns.push_back(ColumnOf(text_, lineStart_, pos_));
            std::string field;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                if (!Quoted(field, error)) return false;
            } else {
                while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) {
                    if (text_[pos_] == '"') return Fail(error, Words("εισαγωγικό μέσα σε πεδίο χωρίς εισαγωγικά", "a quote inside a field without quotes"));
                    field += text_[pos_++];
                }
            }
            rec.fields.push_back(std::move(field));
            if (pos_ >= text_.size()) return true;
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            SkipLineEnd();
            return true;
        }
    }

    bool Quoted(std::string& field, CsvError* error) {
        const std::size_t openLine = line_, openStart = lineStart_, openPos = pos_;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size()) {
                line_ = openLine;
                lineStart_ = openStart;
                pos_ = openPos;
                return Fail(error, Words("τα εισαγωγικά του πεδίου δεν κλείνουν", "the field's quotes do not close"));
            }
            const char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    field += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                if (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd())
                    return Fail(error, Words("κείμενο μετά τα εισαγωγικά που κλείνουν", "text after the closing quotes"));
                return true;
            }
            if (c == '\n') {
                field += c;
                ++pos_;
                ++line_;
                lineStart_ = pos_;
                continue;
            }
            field += c;
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t lineStart_ = 0;
};

}  // namespace

bool ParseCsv(std::string_view text, std::vector<CsvRecord>& out, CsvError* error) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // byte order mark
    Parser p(text);
    return p.Run(out, error);
}

std::string CsvField(std::string_view s) {
    const bool quote = s.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += CsvField(fields[i]);
    }
    out += '\n';
    return out;
}

bool CsvFieldToCp737(const CsvRecord& rec, std::size_t index, std::string& out, CsvError* error) {
    std::size_t bad = 0;
    auto cp = Utf8ToCp737(rec.fields[index], &bad);
    if (cp) {
        out = std::move(*cp);
        return true;
    }
    if (error) {
        // Count characters before the bad one; a field spanning lines is rare
        // enough that its column is given from the field's start.
        std::string_view f = rec.fields[index];
        std::size_t chars = 0;
        for (std::size_t i = 0; i < bad; ++i)
            if ((static_cast<unsigned char>(f[i]) & 0xC0) != 0x80) ++chars;
        error->line = rec.line;
        error->column = rec.columns[index] + chars;
        error->what = Words("χαρακτήρας εκτός της κωδικοσελίδας 737", "a character outside code page 737");
    }
    return false;
}

}  // namespace vc::admin
