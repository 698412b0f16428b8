/*
 * Translates forms between a line-based text source and the binary forms file, in both directions.
 * Going in, the .txt files of a directory are read and sorted, LineParser turns each into a form
 * definition, and the definitions go to WriteFormsFile only when no source has an error. Coming
 * back, the definitions from ReadFormsFile are written out by FormSource. Both directions share
 * the tables of type, option and Enter names, so a change there alters what is read and what is
 * written alike. Source errors are collected in lists, so one run can report several.
 */
#include "dialogs/form_source.h"

#include "core/bytes.h"
#include "core/cp737.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace vc::dialogs {

std::string SourceError::Text() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

namespace {

// Indexed by the field type number, so the order must follow the kField constants.
constexpr const char* kTypeNames[kFieldTypeCount] = {"int16", "date", "text",   "counted", "int32", "bits",
                                                     "yesno", "byte", "number", "time",    "none",  "amount"};

// Size in the record that a type has unless the source says otherwise
// (0: the source must give it).
int DefaultSize(int type) {
    switch (type) {
        case kFieldInt16:
        case kFieldDate:
        case kFieldTime:
            return 2;
        case kFieldInt32:
            return 4;
        case kFieldYesNo:
        case kFieldByte:
            return 1;
        case kFieldNumber:
        case kFieldAmount:
            return 8;
        // Text, counted, bits and none end up here, as does a type number without a name.
        default:
            return 0;
    }
}

// The name of option bit 6 for a type ("" when the type gives it none).
std::string_view TypeFlagName(int type) {
    switch (type) {
        case kFieldInt16:
        case kFieldInt32:
        case kFieldNumber:
        case kFieldAmount:
            return "signed";
        case kFieldDate:
            return "weekday";
        case kFieldText:
            return "digits";
        case kFieldCounted:
            return "pad";
        default:
            // For these types the flag is spelled type-flag in the source, so it is still carried.
            return "";
    }
}

// Ties an option's word to its bit. The parser searches the table by word and FormSource walks it
// by bit, so a new entry serves both.
struct NamedOption {
    const char* name;
    std::uint16_t bit;
};
constexpr NamedOption kOptionNames[] = {
    {"keep", kOptKeep},           {"ends", kOptEnds},
    {"no-clear", kOptNoClear},    {"never-clear", kOptNeverClear},
    {"thousands", kOptThousands}, {"no-brackets", kOptNoBrackets},
    {"resume", kOptResume},
};
// The index is the value kept in bits 4 and 5 of the options, and form_run.cpp lists its moves in
// the same order.
constexpr const char* kEnterNames[4] = {"next", "previous", "down", "up"};
// Option bits that have no name: carried as raw=.
constexpr std::uint16_t kUnnamedOptions = 0x7000;

// The quotes are dropped from the text, so the flag is what tells the text "12" from the number
// 12.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts; "#" outside a text starts a
// comment. A quoted text is decoded from UTF-8 with \" \\ and \xNN.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Reached only where a token could begin: in ab#c the # stays part of the word.
        if (c == '#') break;
        if (c == '"') {
            std::string utf8;
            std::string bytes;
            ++i;
            bool closed = false;
            // Converts the UTF-8 gathered so far and appends it to the result. It works piece by
            // piece because bytes given as \xNN are already code page bytes and must not be
            // converted.
            auto flush = [&]() -> bool {
                std::size_t bad = 0;
                auto cp = Utf8ToCp737(utf8, &bad);
                if (!cp) {
                    error = "a character of the text has no code page 737 byte";
                    return false;
                }
                bytes += *cp;
                utf8.clear();
                return true;
            };
            while (i < line.size()) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // A backslash that ends the line is not taken as an escape; it joins the text,
                // which then fails for want of a closing quote.
                if (d == '\\' && i + 1 < line.size()) {
                    const char e = line[i + 1];
                    if (e == '"' || e == '\\') {
                        utf8 += e;
                        i += 2;
                        continue;
                    }
                    if (e == 'x' && i + 3 < line.size()) {
                        unsigned v = 0;
                        const auto r = std::from_chars(line.data() + i + 2, line.data() + i + 4, v, 16);
                        // The end pointer is checked too, since from_chars accepts \x4g by
                        // stopping after the 4.
                        if (r.ec != std::errc() || r.ptr != line.data() + i + 4) {
                            error = "\\x needs two hexadecimal digits";
                            return false;
                        }
                        // The pending text must go out first to keep the order: in A\x80B the A is
                        // converted, then the byte 80 is added, and B follows at the closing
                        // quote.
                        if (!flush()) return false;
                        bytes += static_cast<char>(v);
                        i += 4;
                        continue;
                    }
                    error = "unknown escape \\" + std::string(1, e) + " (use \\\" \\\\ or \\xNN)";
                    return false;
                }
                utf8 += d;
                ++i;
            }
            if (!closed) {
                error = "the text has no closing quote";
                return false;
            }
            if (!flush()) return false;
            // Pushed even when empty, so "" counts as a token. No blank is needed after the
            // closing quote.
            out.push_back({bytes, true});
            continue;
        }
        // A word also ends at a quote, so ab"cd" gives the word ab and the text cd.
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '"') ++j;
        out.push_back({std::string(line.substr(i, j - i)), false});
        i = j;
    }
    return true;
}

// Reads a decimal or 0x number with an optional minus sign. On failure v may already have changed:
// 12a leaves 12 in it and returns false.
bool ParseInt(std::string_view s, long& v) {
    bool neg = false;
    if (!s.empty() && s[0] == '-') {
        neg = true;
        s.remove_prefix(1);
    }
    int base = 10;
    // Needs at least one digit after the prefix. A bare 0x is read as decimal and fails at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The whole string must be used up; a number too large for long fails through r.ec.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    if (neg) v = -v;
    return true;
}

// Text for a code page 737 string in the source: UTF-8 with " \ and NUL
// escaped.
std::string Quote(std::string_view cp) {
    std::string out = "\"";
    for (char ch : cp) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b == 0)
            out += "\\x00";
        else
            out += Cp737CharToUtf8(b);
    }
    return out + "\"";
}

// Takes exactly 2 * n digits. If a later pair is bad, the bytes before it have already been
// written to p.
bool Unhex(std::string_view s, std::uint8_t* p, std::size_t n) {
    if (s.size() != 2 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned v = 0;
        const auto r = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + 2 * i + 2) return false;
        p[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// Parses one source file line by line into a ParsedForm. The seen flags last from line to line, so
// each file needs its own parser. The file name is held as a view and must outlive the parser.
class LineParser {
public:
    LineParser(ParsedForm& out, std::string_view file) : out_(out), file_(file) {}

    // An error drops the line it is found in and is recorded, and the caller can go on with the
    // next line.
    void Parse(int lineNo, std::string_view line) {
        line_ = lineNo;
        std::vector<Token> t;
        std::string err;
        if (!Tokenize(line, t, err)) return Error(err);
        if (t.empty()) return;
        if (t[0].quoted) return Error("a line starts with a keyword, not a text");
        const std::string& kw = t[0].text;
        if (kw == "colour" || kw == "color")
            return HeaderInt(t, "colour", -32768, 32767, out_.def.header.colour, seenColour_);
        // Two words for one header value: in a form it is the form number of its help pages, in a
        // help page the item of the page that follows.
        if (kw == "help" || kw == "next")
            return HeaderInt(t, "help", -32768, 32767, out_.def.header.helpForm, seenHelp_);
        if (kw == "frame") return Box(t, true);
        if (kw == "window") return Box(t, false);
        if (kw == "text") return Text(t);
        if (kw == "label") return Label(t);
        if (kw == "field") return Field(t);
        Error("unknown keyword \"" + kw + "\" (colour, help, frame, window, text, label, field)");
    }

private:
    void Error(const std::string& m) { out_.errors.push_back({std::string(file_), line_, m}); }

    // Both limits are allowed values. A quoted number is refused, and v is to be used only when
    // the result is true.
    bool Int(const Token& t, const char* what, long lo, long hi, long& v) {
        if (t.quoted || !ParseInt(t.text, v)) {
            Error(std::string(what) + " must be a number, not \"" + t.text + "\"");
            return false;
        }
        if (v < lo || v > hi) {
            Error(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) + " to " +
                  std::to_string(hi));
            return false;
        }
        return true;
    }

    void HeaderInt(const std::vector<Token>& t, const char* what, long lo, long hi, std::int16_t& dst, bool& seen) {
        if (seen) return Error(std::string(what) + " is given twice");
        // Set before the value is checked, so a second line is reported even when the first was
        // faulty.
        seen = true;
        if (t.size() != 2) return Error(std::string(what) + " takes one number");
        long v = 0;
        if (Int(t[1], what, lo, hi, v)) dst = static_cast<std::int16_t>(v);
    }

    void Box(const std::vector<Token>& t, bool frame) {
        const char* what = frame ? "frame" : "window";
        bool& seen = frame ? seenFrame_ : seenWindow_;
        if (seen) return Error(std::string(what) + " is given twice");
        seen = true;
        if (t.size() != 5 && t.size() != 6) return Error(std::string(what) + " takes left right top bottom [switch=N]");
        long v[4];
        const char* names[4] = {"left", "right", "top", "bottom"};
        for (int i = 0; i < 4; ++i)
            if (!Int(t[1 + static_cast<std::size_t>(i)], names[i], 0, 255, v[i])) return;
        // A box that is named counts as switched on. With switch=0 its coordinates are kept while
        // it is off.
        long sw = 1;
        if (t.size() == 6) {
            if (t[5].text.rfind("switch=", 0) != 0)
                return Error(std::string(what) + ": expected switch=N after the four numbers");
            if (!Int({t[5].text.substr(7), false}, "switch", 0, 255, sw)) return;
        }
        FormHeader& h = out_.def.header;
        // The four numbers are stored through one pointer, so left, right, top and bottom must
        // stay adjacent and in this order in FormHeader.
        auto* p = frame ? &h.frameLeft : &h.windowLeft;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v[i]);
        (frame ? h.frameOn : h.windowOn) = static_cast<std::uint8_t>(sw);
    }

    void Text(const std::vector<Token>& t) {
        if (t.size() != 4 || !t[3].quoted) return Error("text takes a column, a row and a quoted text");
        long c = 0, r = 0;
        if (!Int(t[1], "column", 0, 255, c) || !Int(t[2], "row", 0, 255, r)) return;
        // Counted after decoding, one byte per character: a Greek letter takes two bytes in UTF-8
        // but counts as one here.
        if (t[3].text.size() > 27)
            return Error("a text holds at most 27 characters, this one " + std::to_string(t[3].text.size()));
        FormText x{};
        x.col = static_cast<std::uint8_t>(c);
        x.row = static_cast<std::uint8_t>(r);
        x.text.assign(t[3].text);
        out_.def.texts.push_back(x);
    }

    void Label(const std::vector<Token>& t) {
        if ((t.size() != 4 && t.size() != 5) || !t[3].quoted)
            return Error("label takes a column, a row, a quoted text and optionally reserved=HEX");
        long c = 0, r = 0;
        if (!Int(t[1], "column", 0, 255, c) || !Int(t[2], "row", 0, 255, r)) return;
        if (t[3].text.size() > 33)
            return Error("a label holds at most 33 characters, this one " + std::to_string(t[3].text.size()));
        // Zeroed, so the reserved bytes stay 0 when the source does not give them.
        FormLabel x{};
        x.col = static_cast<std::uint8_t>(c);
        x.row = static_cast<std::uint8_t>(r);
        x.text.assign(t[3].text);
        if (t.size() == 5) {
            if (t[4].text.rfind("reserved=", 0) != 0 || !Unhex(t[4].text.substr(9), x.reserved, 10))
                return Error("reserved= takes the 10 reserved bytes as 20 hexadecimal digits");
        }
        out_.def.labels.push_back(x);
    }

    // Collects the settings in local variables, in whatever order they come, then checks that the
    // required ones are there and packs them into a record. The type must come before the settings
    // because it decides the default size and the word for the type flag.
    void Field(const std::vector<Token>& t) {
        if (t.size() < 3) return Error("field takes a number, a type and its settings");
        long number = 0;
        if (!Int(t[1], "field number", 0, 255, number)) return;
        int type = -1;
        for (int i = 0; i < kFieldTypeCount; ++i)
            if (t[2].text == kTypeNames[i]) type = i;
        if (type < 0) {
            long raw = 0;
            // type=N carries a type number as it is, which lets a form with a type that has no
            // name pass through the source.
            if (t[2].text.rfind("type=", 0) == 0 && ParseInt(t[2].text.substr(5), raw) && raw >= 0 && raw <= 255) {
                type = static_cast<int>(raw);
            } else {
                return Error("unknown field type \"" + t[2].text +
                             "\" (int16 date text counted int32 bits yesno byte number time none amount)");
            }
        }
        FormField f{};
        f.number = static_cast<std::uint8_t>(number);
        f.type = static_cast<std::uint8_t>(type);
        // Column and row start at -1 to show that they are missing; values given in the source are
        // at least 0.
        long size = DefaultSize(type), width = 0, col = -1, row = -1, offset = 0, decimals = 0, help = 0, colour = 0,
             bit = 0, up = 0, down = 0, access = 0, skip = 0, shown = 0, raw = 0;
        int enter = 0;
        // A type with a default size needs no size=: an int32 field starts with 4.
        bool haveSize = DefaultSize(type) != 0, haveWidth = false, haveOffset = false;
        std::uint16_t options = 0;
        // One numeric setting: its word, its limits, the variable it fills and the flag that
        // records it was given. The last value counts when a setting is repeated.
        struct Key {
            const char* name;
            long lo, hi;
            long* v;
            bool* seen;
        };
        // seenDummy takes the flags of settings whose presence nobody asks about.
        bool seenSize = false, seenDummy = false;
        const Key keys[] = {
            {"col", 0, 255, &col, &seenDummy},
            {"row", 0, 255, &row, &seenDummy},
            {"offset", 0, 65535, &offset, &haveOffset},
            {"size", 0, 255, &size, &seenSize},
            {"width", 0, 255, &width, &haveWidth},
            {"decimals", 0, 15, &decimals, &seenDummy},
            {"help", 0, 255, &help, &seenDummy},
            {"colour", 0, 15, &colour, &seenDummy},
            {"bit", 0, 15, &bit, &seenDummy},
            {"up", 0, 15, &up, &seenDummy},
            {"down", 0, 15, &down, &seenDummy},
            {"access", 0, 7, &access, &seenDummy},
            {"skip", 0, 255, &skip, &seenDummy},
            {"shown", 0, 255, &shown, &seenDummy},
            {"raw", 0, kUnnamedOptions, &raw, &seenDummy},
        };
        // Tokens 0 to 2 are the keyword, the number and the type.
        for (std::size_t i = 3; i < t.size(); ++i) {
            const std::string& w = t[i].text;
            if (t[i].quoted) return Error("a field takes no quoted text");
            const auto eq = w.find('=');
            // A word with an equals sign is a setting with a value; without one it is an option.
            if (eq != std::string::npos) {
                const std::string k = w.substr(0, eq), v = w.substr(eq + 1);
                if (k == "enter") {
                    // Stays -1 if the word is not in the table.
                    enter = -1;
                    for (int e = 0; e < 4; ++e)
                        if (v == kEnterNames[e]) enter = e;
                    if (enter < 0) return Error("enter= takes next, previous, down or up");
                    continue;
                }
                const Key* key = nullptr;
                for (const Key& kk : keys)
                    if (k == kk.name || (k == "color" && std::strcmp(kk.name, "colour") == 0)) key = &kk;
                if (!key) return Error("unknown field setting \"" + k + "\"");
                if (!Int({v, false}, key->name, key->lo, key->hi, *key->v)) return;
                *key->seen = true;
                continue;
            }
            // The bare word means the same as skip=1.
            if (w == "skip") {
                skip = 1;
                continue;
            }
            // The general word type-flag works for every type, the particular word only for its
            // own: signed is taken for int16 but not for text.
            if (w == "type-flag" || (!TypeFlagName(type).empty() && w == TypeFlagName(type))) {
                options |= kOptTypeFlag;
                continue;
            }
            // These words exist but belong to other types, so the message says that instead of
            // calling them unknown.
            if (w == "signed" || w == "weekday" || w == "digits" || w == "pad")
                return Error("\"" + w + "\" does not apply to a " + kTypeNames[type < kFieldTypeCount ? type : 10] +
                             " field");
            bool known = false;
            for (const NamedOption& o : kOptionNames)
                if (w == o.name) {
                    options |= o.bit;
                    known = true;
                }
            if (!known) return Error("unknown field option \"" + w + "\"");
        }
        if (seenSize) haveSize = true;
        if (col < 0 || row < 0) return Error("field " + std::to_string(number) + " needs col= and row=");
        // A field of type none holds no value, so column and row are enough for it.
        if (type != kFieldNone) {
            if (!haveOffset) return Error("field " + std::to_string(number) + " needs offset=");
            if (!haveSize) return Error("a " + std::string(kTypeNames[type]) + " field needs size=");
            if (!haveWidth || width < 1)
                return Error("field " + std::to_string(number) + " needs a width of at least 1");
        }
        if (type == kFieldCounted && size < 2)
            return Error("a counted text needs a size of at least 2 (length byte and one character)");
        if (type == kFieldText && size < 1) return Error("a text field needs a size of at least 1");
        // Enter goes into bits 4 and 5, access into bits 9 to 11. With enter=down (2) and access=3
        // this adds 0x20 and 0x600, together 0x620.
        options = static_cast<std::uint16_t>(options | (enter << 4) | (access << 9) | raw);
        f.col = static_cast<std::uint8_t>(col);
        f.row = static_cast<std::uint8_t>(row);
        f.offset = static_cast<std::uint16_t>(offset);
        f.size = static_cast<std::uint8_t>(size);
        f.width = static_cast<std::uint8_t>(width);
        f.decimals = static_cast<std::uint8_t>(decimals);
        f.helpItem = static_cast<std::uint8_t>(help);
        f.skip = static_cast<std::uint8_t>(skip);
        f.shown = static_cast<std::uint8_t>(shown);
        f.options = options;
        // Four values of 4 bits each, hence the limit of 15 in the table above: colour=7 bit=2
        // up=1 down=3 gives 0x3127.
        f.look = static_cast<std::uint16_t>(colour | (bit << 4) | (up << 8) | (down << 12));
        // Runs on the packed record, so it comes after every field has been set. A record it
        // objects to is not added.
        const std::string bad = CheckFieldRecord(f);
        if (!bad.empty()) return Error(bad);
        out_.def.fields.push_back(f);
    }

    ParsedForm& out_;
    std::string_view file_;
    int line_ = 0;
    bool seenColour_ = false, seenHelp_ = false, seenFrame_ = false, seenWindow_ = false;
};

std::string BaseName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Takes the form and item numbers from the file name: forms/9901-4.txt gives 9901 and 4. Other
// names give nullopt.
std::optional<std::pair<std::int16_t, std::int16_t>> FormNameOfFile(std::string_view fileName) {
    const std::string name = BaseName(fileName);
    if (name.size() < 4 || name.substr(name.size() - 4) != ".txt") return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 4);
    const auto dash = stem.find('-');
    if (dash == std::string::npos || dash == 0) return std::nullopt;
    long f = 0, i = 0;
    const std::string a = stem.substr(0, dash), b = stem.substr(dash + 1);
    // Checked before ParseInt because that also accepts a sign and 0x, which have no place in a
    // file name.
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Both numbers are kept in 16 signed bits, hence the limit of 32767.
    if (!digits(a) || !digits(b) || !ParseInt(a, f) || !ParseInt(b, i) || f > 32767 || i > 32767) return std::nullopt;
    return std::make_pair(static_cast<std::int16_t>(f), static_cast<std::int16_t>(i));
}

// Returns one message for each thing that does not fit, and an empty list when the layout is good.
std::vector<std::string> CheckFormLayout(const FormDefinition& def) {
    std::vector<std::string> errs;
    // The width counts from the column: at column 75 a width of 5 ends in column 79 and fits, a
    // width of 6 does not.
    auto inScreen = [&](const std::string& what, int col, int row, int width) {
        if (row > 24 || col < 0 || col + width > 80)
            errs.push_back(what + " at column " + std::to_string(col) + ", row " + std::to_string(row) + ", " +
                           std::to_string(width) + " wide, does not fit the 80x25 screen");
    };
    for (const FormText& t : def.texts)
        inScreen("the text " + Quote(t.text.view()), t.col, t.row, static_cast<int>(t.text.size()));
    for (const FormLabel& l : def.labels)
        inScreen("the label " + Quote(l.text.view()), l.col, l.row, static_cast<int>(l.text.size()));
    const FormHeader& h = def.header;
    auto box = [&](const char* what, int l, int r, int t, int b, bool on) {
        // A box that is off and all zeros was never given. One that is off but has coordinates is
        // still checked.
        if (!on && l == 0 && r == 0 && t == 0 && b == 0) return;
        if (l > r || t > b || r > 79 || b > 24)
            errs.push_back(std::string("the ") + what + " " + std::to_string(l) + " " + std::to_string(r) + " " +
                           std::to_string(t) + " " + std::to_string(b) + " is not a rectangle of the 80x25 screen");
    };
    box("frame", h.frameLeft, h.frameRight, h.frameTop, h.frameBottom, h.frameOn != 0);
    box("window", h.windowLeft, h.windowRight, h.windowTop, h.windowBottom, h.windowOn != 0);
    struct Span {
        int number, row, from, to;
    };
    std::vector<Span> spans;
    for (const FormField& f : def.fields) {
        if (f.type == kFieldNone) continue;
        const bool brackets = !f.Has(kOptNoBrackets);
        // Brackets take one column on either side, so column 10 with width 5 covers 9 to 15. A
        // bracketed field at column 0 starts at -1 and is reported as outside the screen.
        const int from = f.col - (brackets ? 1 : 0), to = f.col + f.width - 1 + (brackets ? 1 : 0);
        inScreen("field " + std::to_string(f.number), from, f.row, to - from + 1);
        // Two spans share a column when each begins no later than the other ends. Only earlier
        // fields are compared, so each pair is reported once.
        for (const Span& s : spans)
            if (s.row == f.row && s.from <= to && from <= s.to)
                errs.push_back("field " + std::to_string(f.number) + " (columns " + std::to_string(from) + " to " +
                               std::to_string(to) + " of row " + std::to_string(f.row) + ") overlaps field " +
                               std::to_string(s.number) + " (columns " + std::to_string(s.from) + " to " +
                               std::to_string(s.to) + ")");
        spans.push_back({f.number, f.row, from, to});
    }
    return errs;
}

// The definition in the result is complete only when its list of errors is empty.
ParsedForm ParseFormSource(std::string_view text, std::string_view fileName) {
    ParsedForm out;
    const std::string file(fileName);
    const auto name = FormNameOfFile(fileName);
    if (!name) {
        out.errors.push_back({file, 0, "a form source is named FORM-ITEM.txt (such as 9901-4.txt)"});
        return out;
    }
    out.def.form = name->first;
    out.def.item = name->second;
    LineParser p(out, file);
    int lineNo = 0;
    std::size_t at = 0;
    // Text that ends in a newline gives one more, empty line, which the parser ignores. The CR of
    // a CR LF line end stays in the line and is skipped as a blank.
    while (at <= text.size()) {
        auto nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        p.Parse(++lineNo, text.substr(at, nl - at));
        at = nl + 1;
    }
    // The layout is checked only when every line was accepted, because dropped lines would leave
    // an incomplete form to judge.
    if (out.errors.empty()) {
        for (const std::string& e : CheckFormLayout(out.def)) out.errors.push_back({file, 0, e});
        // The size check uses a copy whose counts are capped at 32767. Without the cap 40000
        // fields would turn into -25536 in 16 bits.
        FormHeader h = out.def.header;
        h.labelCount = static_cast<std::int16_t>(std::min<std::size_t>(out.def.labels.size(), 32767));
        h.textCount = static_cast<std::int16_t>(std::min<std::size_t>(out.def.texts.size(), 32767));
        h.fieldCount = static_cast<std::int16_t>(std::min<std::size_t>(out.def.fields.size(), 32767));
        if (FormRecordBytes(h) < 0) out.errors.push_back({file, 0, "the form has more records than one form can hold"});
    }
    out.def.header.labelCount = static_cast<std::int16_t>(out.def.labels.size());
    out.def.header.textCount = static_cast<std::int16_t>(out.def.texts.size());
    out.def.header.fieldCount = static_cast<std::int16_t>(out.def.fields.size());
    return out;
}

std::string FormFileName(const FormDefinition& def) {
    return std::to_string(def.form) + "-" + std::to_string(def.item) + ".txt";
}

// Leaves out most settings that equal the parser's defaults, so that they come back with the same
// value when the text is read.
std::string FormSource(const FormDefinition& def) {
    std::ostringstream o;
    const FormHeader& h = def.header;
    // Only a comment for the reader: the parser takes both numbers from the file name.
    o << "# form " << def.form << " item " << def.item << "\n";
    o << "colour " << h.colour << "\n";
    if (h.helpForm != 0) o << "help " << h.helpForm << "\n";
    auto box = [&](const char* what, int l, int r, int t, int b, int sw) {
        // A box left out of the source is read back as off with all zeros, which is just the case
        // skipped here. A switch of 1 is left out for the same reason.
        if (sw == 0 && l == 0 && r == 0 && t == 0 && b == 0) return;
        o << what << " " << l << " " << r << " " << t << " " << b;
        if (sw != 1) o << " switch=" << sw;
        o << "\n";
    };
    box("frame", h.frameLeft, h.frameRight, h.frameTop, h.frameBottom, h.frameOn);
    box("window", h.windowLeft, h.windowRight, h.windowTop, h.windowBottom, h.windowOn);
    if (!def.texts.empty()) o << "\n";
    for (const FormText& t : def.texts)
        o << "text " << int(t.col) << " " << int(t.row) << " " << Quote(t.text.view()) << "\n";
    if (!def.labels.empty()) o << "\n";
    for (const FormLabel& l : def.labels) {
        o << "label " << int(l.col) << " " << int(l.row) << " " << Quote(l.text.view());
        // Without reserved= the parser leaves the ten bytes 0, so they are written only when one
        // of them is not.
        if (std::any_of(std::begin(l.reserved), std::end(l.reserved), [](std::uint8_t b) { return b != 0; }))
            o << " reserved=" << HexText(l.reserved, 10);
        o << "\n";
    }
    if (!def.fields.empty()) o << "\n";
    for (const FormField& f : def.fields) {
        o << "field " << int(f.number) << " ";
        // A type beyond the table is written as type=N, the form that the parser reads back as a
        // number.
        if (f.type < kFieldTypeCount)
            o << kTypeNames[f.type];
        else
            o << "type=" << int(f.type);
        o << " col=" << int(f.col) << " row=" << int(f.row);
        // Offset and width are written even when 0 unless the type is none, because the parser
        // insists on them for all other types.
        if (f.type != kFieldNone || f.offset) o << " offset=" << f.offset;
        // Text, counted and bits have the default 0, so their size appears whenever it is not 0.
        if (f.size != DefaultSize(f.type) || (f.type == kFieldNone && f.size)) o << " size=" << int(f.size);
        if (f.width || f.type != kFieldNone) o << " width=" << int(f.width);
        // Writes a setting only when it is not 0, the value the parser starts from.
        auto opt = [&](const char* k, int v) {
            if (v) o << " " << k << "=" << v;
        };
        opt("decimals", f.decimals);
        opt("help", f.helpItem);
        opt("colour", f.Colour());
        opt("bit", f.FirstBit());
        opt("up", f.UpCount());
        opt("down", f.DownCount());
        opt("access", f.AccessLevel());
        // Value 0 is next, the default, and is left out.
        if (f.EnterMove()) o << " enter=" << kEnterNames[f.EnterMove()];
        if (f.skip == 1)
            o << " skip";
        else
            opt("skip", f.skip);
        opt("shown", f.shown);
        for (const NamedOption& n : kOptionNames)
            if (f.options & n.bit) o << " " << n.name;
        if (f.options & kOptTypeFlag) {
            const std::string_view n = f.type < kFieldTypeCount ? TypeFlagName(f.type) : "";
            o << " " << (n.empty() ? "type-flag" : n);
        }
        // The stream keeps its number base, so it is set back to decimal for the fields that
        // follow.
        if (f.options & kUnnamedOptions) o << " raw=0x" << std::hex << (f.options & kUnnamedOptions) << std::dec;
        o << "\n";
    }
    return o.str();
}

// All or nothing: one faulty source leaves the result without bytes, but the remaining sources are
// still parsed so that their errors are reported too.
CompiledForms CompileFormSources(const std::vector<std::pair<std::string, std::string>>& sources) {
    CompiledForms out;
    std::vector<FormDefinition> defs;
    // Remembers which file gave each form first. Different names can mean the same form, as
    // 1-4.txt and 01-4.txt do.
    std::map<std::pair<int, int>, std::string> seen;
    for (const auto& [file, text] : sources) {
        ParsedForm p = ParseFormSource(text, file);
        if (!p.errors.empty()) {
            out.errors.insert(out.errors.end(), p.errors.begin(), p.errors.end());
            continue;
        }
        const auto key = std::make_pair(int(p.def.form), int(p.def.item));
        if (seen.count(key)) {
            out.errors.push_back({file, 0,
                                  "form " + std::to_string(key.first) + "-" + std::to_string(key.second) +
                                      " is also given by " + seen[key]});
            continue;
        }
        seen[key] = file;
        defs.push_back(std::move(p.def));
    }
    if (!out.errors.empty()) return out;
    // Orders by form, then item, so the order of the sources does not affect the result.
    std::sort(defs.begin(), defs.end(), [](const FormDefinition& a, const FormDefinition& b) {
        return std::make_pair(a.form, a.item) < std::make_pair(b.form, b.item);
    });
    FrmBytes b = WriteFormsFile(defs);
    if (!b.error.empty())
        out.errors.push_back({"", 0, b.error});
    else
        out.bytes = std::move(b.bytes);
    return out;
}

// Takes the regular .txt files directly in the directory; subdirectories are not searched and
// other files are ignored.
CompiledForms CompileFormsDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> sources;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
        // Binary mode hands the bytes over unchanged, so line numbers and UTF-8 text do not depend
        // on the platform.
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        sources.emplace_back(e.path().string(), text.str());
    }
    // A directory that cannot be opened sets ec and gives an empty loop, so without this test it
    // would look like one with no forms.
    if (ec) {
        CompiledForms out;
        out.errors.push_back({dir, 0, "the directory cannot be read: " + ec.message()});
        return out;
    }
    // A directory is listed in no particular order. Sorting keeps the order of the messages, and
    // which of two duplicates is blamed, the same from run to run.
    std::sort(sources.begin(), sources.end());
    return CompileFormSources(sources);
}

// When the file cannot be read the result has the error and no sources.
DecompiledForms DecompileFormsFile(std::span<const std::uint8_t> bytes) {
    DecompiledForms out;
    FrmContents c = ReadFormsFile(bytes);
    if (!c.error.empty()) {
        out.error = c.error;
        return out;
    }
    for (const FormDefinition& def : c.forms) out.sources.emplace_back(FormFileName(def), FormSource(def));
    return out;
}

// Joins all sources into one text, each under a heading such as "=== 9901-4.txt". The error is
// overwritten in any case: empty on success, and otherwise the returned text is empty.
std::string DumpFormsFile(std::span<const std::uint8_t> bytes, std::string& error) {
    DecompiledForms d = DecompileFormsFile(bytes);
    error = d.error;
    std::string out;
    for (const auto& [name, text] : d.sources) out += "=== " + name + "\n" + text + "\n";
    return out;
}

}  // namespace vc::dialogs
