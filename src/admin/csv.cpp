/*
 * Parses CSV text into records and fields, writes fields back as CSV and converts a field to code
 * page 737. The reader takes either a whole text or a file descriptor, from which it buffers one
 * block at a time. When parsing runs off the buffered bytes before end of file, At throws
 * NeedMore; Next then goes back to where the attempt began, has Fill add a block and parses the
 * record again. Positions are kept as a byte offset plus the start of the current line, from which
 * errors get a line and a column. Feed hashes the bytes as they arrive, for Fingerprint.
 */
#include "admin/csv.h"

#include <unistd.h>

#include <cerrno>

#include "core/cp737.h"
#include "platform/host_locale.h"

namespace vc::admin {

using platform::Words;

namespace {

// Characters (not bytes) from the start of the line up to byte offset pos.
std::size_t ColumnOf(std::string_view text, std::size_t lineStart, std::size_t pos) {
    // Columns start at 1, and UTF-8 continuation bytes (10xxxxxx) do not count: in "αβ,", the
    // comma is at byte 4 but column 3.
    std::size_t col = 1;
    for (std::size_t i = lineStart; i < pos && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;
    return col;
}

constexpr std::size_t kBlock = std::size_t{1} << 16;

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

}  // namespace

// The whole text is hashed here, so the fingerprint covers it even if parsing stops early; with a
// descriptor it covers only the blocks read so far.
CsvReader::CsvReader(std::string_view text) : text_(text) {
    Feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

CsvReader::CsvReader(int fd) : fd_(fd), eof_(false) { text_ = own_; }

// The hash must not depend on how the input is cut into blocks, so up to 7 bytes wait in stage_
// for the next call. Feeding 5 bytes and then 11 mixes the same two words as feeding 16 at once.
void CsvReader::Feed(const std::uint8_t* p, std::size_t n) {
    total_ += n;
    std::size_t i = 0;
    for (; i < n && staged_ != 0; ++i) {
        stage_ |= static_cast<std::uint64_t>(p[i]) << (8 * staged_);
        if (++staged_ == 8) {
            hash_ = Mix(hash_, stage_);
            stage_ = 0;
            staged_ = 0;
        }
    }
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        // Built byte by byte, so the word is the same whatever the machine's byte order.
        for (unsigned b = 0; b < 8; ++b) w |= static_cast<std::uint64_t>(p[i + b]) << (8 * b);
        hash_ = Mix(hash_, w);
    }
    for (; i < n; ++i) {
        stage_ |= static_cast<std::uint64_t>(p[i]) << (8 * staged_);
        ++staged_;
    }
}

std::uint64_t CsvReader::Fingerprint() const {
    // At most 7 bytes are staged, filling the low 56 bits, so their count fits above them without
    // overlap. The members are not changed, and reading can go on afterwards.
    return Mix(Mix(hash_, stage_ | (std::uint64_t{staged_} << 60)), total_);
}

// Reads the next block, keeping the record begun (from its line on).
bool CsvReader::Fill() {
    if (eof_) return false;
    own_.erase(0, lineStart_);
    pos_ -= lineStart_;
    lineStart_ = 0;
    const std::size_t had = own_.size();
    own_.resize(had + kBlock);
    ssize_t got;
    // total_ counts the bytes already read and so is the file offset of the next block; the
    // descriptor's own position is neither used nor moved.
    do got = ::pread(fd_, own_.data() + had, kBlock, static_cast<off_t>(total_));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        // An error also sets eof_ below, so Next has to check readError_ to avoid taking a cut-off
        // text for a complete one.
        readError_ = errno;
        got = 0;
    }
    own_.resize(had + static_cast<std::size_t>(got));
    if (got == 0) eof_ = true;
    Feed(reinterpret_cast<const std::uint8_t*>(own_.data() + had), static_cast<std::size_t>(got));
    text_ = own_;
    return got > 0;
}

// Gives -1 only at the real end of the text; the cast to unsigned char keeps a 0xFF byte from
// looking like it.
int CsvReader::At(std::size_t i) const {
    if (i < text_.size()) return static_cast<unsigned char>(text_[i]);
    if (!eof_) throw NeedMore{};
    return -1;
}

bool CsvReader::AtLineEnd() const {
    const int c = At(pos_);
    return c == '\n' || c == '\r';
}

void CsvReader::SkipLineEnd() {
    // CR LF, LF and a lone CR each end one line. A CR that is the last buffered byte makes the
    // second At ask for more, so a pair split between blocks is not counted twice.
    if (At(pos_) == '\r') ++pos_;
    if (At(pos_) == '\n') ++pos_;
    ++line_;
    lineStart_ = pos_;
}

// The column comes from pos_, so callers move pos_ to the offending character first.
bool CsvReader::Fail(CsvError* error, std::string what) const {
    if (error) {
        error->line = line_;
        error->column = ColumnOf(text_, lineStart_, pos_);
        error->what = std::move(what);
    }
    return false;
}

bool CsvReader::Next(CsvRecord& rec, CsvError* error) {
    if (failed_ || readError_ != 0) return false;
    while (!started_) {
        try {
            // A byte order mark: what follows is the first column.
            if (At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) pos_ = lineStart_ = 3;
            started_ = true;
        } catch (const NeedMore&) {
            // Fill returning false without a read error means end of file: the loop goes round
            // once more, and At now answers -1 instead of throwing.
            if (!Fill() && readError_ != 0) return false;
        }
    }
    for (;;) {
        const std::size_t pos = pos_, line = line_, lineStart = lineStart_;
        try {
            while (At(pos_) >= 0 && AtLineEnd()) SkipLineEnd();  // blank lines
            if (At(pos_) < 0) return false;
            rec.line = line_;
            if (!Record(rec, error)) {
                failed_ = true;
                return false;
            }
            return true;
        } catch (const NeedMore&) {
            // Restore before Fill, which discards everything ahead of lineStart_; otherwise the
            // start of an unfinished record would be lost.
            pos_ = pos;
            line_ = line;
            lineStart_ = lineStart;
            if (!Fill() && readError_ != 0) return false;
        }
    }
}

// The fields of a record go into rec's fields, whose room is kept from one
// record to the next.
bool CsvReader::Record(CsvRecord& rec, CsvError* error) {
    std::size_t n = 0;
    std::size_t counted = lineStart_, column = 1;  // characters counted up to a place of the line
    for (;;) {
        // A quoted field that spanned lines has moved lineStart_ forward, so counting restarts
        // there. In a record whose second line is b",c the field c gets column 4.
        if (counted < lineStart_ || counted > pos_) {
            counted = lineStart_;
            column = 1;
        }
        for (; counted < pos_; ++counted)
            if ((static_cast<unsigned char>(text_[counted]) & 0xC0) != 0x80) ++column;
        if (n == rec.fields.size()) {
            rec.fields.emplace_back();
            rec.columns.push_back(0);
        }
        rec.columns[n] = column;
        std::string& field = rec.fields[n];
        field.clear();
        if (At(pos_) == '"') {
            if (!Quoted(field, error)) return false;
        } else {
            std::size_t end = pos_;
            for (; end < text_.size(); ++end) {
                const char c = text_[end];
                if (c == ',' || c == '\n' || c == '\r' || c == '"') break;
            }
            // The field may continue in the next block, so it is not cut at the end of the buffer.
            if (end == text_.size() && !eof_) throw NeedMore{};
            if (end < text_.size() && text_[end] == '"') {
                pos_ = end;
                return Fail(
                    error, Words("εισαγωγικό μέσα σε πεδίο χωρίς εισαγωγικά", "a quote inside a field without quotes"));
            }
            field.assign(text_.substr(pos_, end - pos_));
            pos_ = end;
        }
        ++n;
        const int c = At(pos_);
        // A comma always promises another field: "a," gives two, the second empty.
        if (c == ',') {
            ++pos_;
            continue;
        }
        if (c >= 0) SkipLineEnd();
        // Drops fields left over from a longer previous record.
        rec.fields.resize(n);
        rec.columns.resize(n);
        return true;
    }
}

bool CsvReader::Quoted(std::string& field, CsvError* error) {
    // Kept so that an unclosed quote is reported where it opens, not at the end of the text.
    const std::size_t openLine = line_, openStart = lineStart_, openPos = pos_;
    ++pos_;
    for (;;) {
        const int c = At(pos_);
        if (c < 0) {
            line_ = openLine;
            lineStart_ = openStart;
            pos_ = openPos;
            return Fail(error, Words("τα εισαγωγικά του πεδίου δεν κλείνουν", "the field's quotes do not close"));
        }
        if (c == '"') {
            // A doubled quote stands for one: "a""b" is read as a"b.
            if (At(pos_ + 1) == '"') {
                field += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            const int after = At(pos_);
            if (after >= 0 && after != ',' && after != '\n' && after != '\r')
                return Fail(error, Words("κείμενο μετά τα εισαγωγικά που κλείνουν", "text after the closing quotes"));
            return true;
        }
        field += static_cast<char>(c);
        ++pos_;
        if (c == '\n') {
            ++line_;
            lineStart_ = pos_;
        }
    }
}

// Records are appended to out, and those read before an error stay there.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& out, CsvError* error) {
    CsvReader reader(text);
    CsvRecord rec;
    while (reader.Next(rec, error)) out.push_back(std::move(rec));
    return !reader.Failed();
}

std::string CsvField(std::string_view s) {
    const bool quote =
        s.find_first_of(",\"\r\n") != std::string_view::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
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

// The index must be within the record's fields, as it is not checked; out is left alone on
// failure.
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
