/*
 * Shows a window of lines read from an ordered walk over keyed records and returns the one the
 * operator chooses. Only one page of lines is held; moving past its edge puts the walk's cursor on
 * the first or last line and steps on until an entry passes the key range, the mask and the
 * caller's lineOf. The main loop draws the page, reads a key, then changes the page, the cursor
 * row or the left column. Drawing reads records too, for the scroll marks, so the chosen record is
 * read again before it is returned.
 */
#include "dialogs/browse.h"

#include "console/keys.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/system_record.h"
#include "console/window.h"
#include "convert/numbers.h"
#include "convert/text_pad.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/line_editor.h"
#include "dialogs/pick_list.h"

#include <algorithm>
#include <deque>

namespace vc::dialogs {

using namespace keycode;

namespace {

constexpr std::uint8_t kAltLeft = 29;
constexpr int kMaxPage = 20;

// One line of the page. Keys may repeat, so key and rec together identify the entry when the walk
// has to return to it.
struct Line {
    std::string text;
    std::string key;
    std::int32_t rec = 0;
};

class Browser {
public:
    Browser(const BrowseWalk& w, const BrowseOptions& o) : walk_(w), opt_(o) {}

    BrowseResult Run() {
        BrowseResult r;
        if (LargestBlock() < 4096) {
            console::MessageBox("Ανεπαρκής μνήμη"_cp);
            return r;
        }
        const console::TitledBoxSize sz =
            console::OpenTitledBox(opt_.title, opt_.left, opt_.right, opt_.top, opt_.bottom, w_);
        width_ = sz.width;
        // Keeps at least one row, because the page arithmetic below counts on a body that is not
        // empty.
        body_ = std::clamp(sz.bodyRows, 1, kMaxPage);
        r = Browse();
        console::CloseWindow(w_);
        return r;
    }

private:
    bool InRange(const std::string& key) const { return key >= opt_.keyFrom && key <= opt_.keyTo; }
    // Compares position by position, with '*' matching any character, and stops at the shorter of
    // the two. The mask "A*C" takes "ABCD" and also the short key "AB", but not "ABD".
    bool Masked(const std::string& key) const {
        for (std::size_t i = 0; i < opt_.keyMask.size() && i < key.size(); ++i)
            if (opt_.keyMask[i] != '*' && opt_.keyMask[i] != key[i]) return false;
        return true;
    }

    // An Esc typed during a long read stops the browser; any other key
    // typed ahead stays for the browser to read.
    void CheckBreak() {
        if (stop_) return;
        const auto word = console::PeekKey();
        if (!word || console::FoldKeyWord(*word).code != kEsc) return;
        // Takes the Esc out of the queue, so that it does not act a second time on whatever reads
        // keys after the browser.
        console::ReadKey();
        stop_ = true;
    }

    // Fills out when the entry passes the mask, can be read and is accepted by lineOf. The record
    // is read first, since lineOf is given only the text to fill. On false, the text may already
    // have changed.
    bool Shown(const std::string& key, std::int32_t rec, Line& out) {
        if (!Masked(key) || !walk_.read(rec)) return false;
        out.text.clear();
        if (!opt_.lineOf(out.text)) return false;
        out.key = key;
        out.rec = rec;
        return true;
    }

    // Puts the walk's cursor on the entry of a line.
    bool PositionAt(const Line& l) {
        std::string key = l.key;
        std::int32_t rec = 0;
        if (!walk_.seek(key, rec)) return false;
        // Steps through entries with the same key until the record fits: for record 9, if seek
        // lands on record 5 of that key, next is called until 9 turns up. False means the entry
        // was not found under its key.
        while (key == l.key && rec != l.rec)
            if (!walk_.next(key, rec)) return false;
        return key == l.key && rec == l.rec;
    }

    // The next (previous) shown line after the walk's cursor. A read of
    // lines may be broken off with Esc; a look whether there is one (the
    // scroll marks) may not, and leaves the keys alone.
    bool NextShown(Line& out, bool breakable = true) {
        std::string key;
        std::int32_t rec = 0;
        while (!(breakable && stop_) && walk_.next(key, rec)) {
            // Keys come in ascending order, so the first one past the range ends the search; one
            // before the range is merely skipped.
            if (key > opt_.keyTo) return false;
            if (key >= opt_.keyFrom && Shown(key, rec, out)) return true;
            if (breakable) CheckBreak();
        }
        return false;
    }

    bool PrevShown(Line& out, bool breakable = true) {
        std::string key;
        std::int32_t rec = 0;
        while (!(breakable && stop_) && walk_.prev(key, rec)) {
            if (key < opt_.keyFrom) return false;
            if (key <= opt_.keyTo && Shown(key, rec, out)) return true;
            if (breakable) CheckBreak();
        }
        return false;
    }

    // The lines after (or before) a line, at most n.
    std::deque<Line> Following(const Line& from, int n, bool forward) {
        // Lines come out in ascending order in both directions, because backward steps are put in
        // front. Fewer than n come back at the end of the range, after Esc, or while Alt is held.
        std::deque<Line> out;
        if (!PositionAt(from)) return out;
        Line l;
        while (static_cast<int>(out.size()) < n && !Alt() && (forward ? NextShown(l) : PrevShown(l))) {
            if (forward)
                out.push_back(l);
            else
                out.push_front(l);
            // Puts the cursor back on the line just taken, so that the next step does not depend
            // on where reading it left the walk.
            if (!PositionAt(l)) break;
        }
        return out;
    }

    bool Alt() const { return (console::ShiftState() & 8) != 0; }

    void LoadFirst() {
        console::WindowFooter(w_, 2, "");
        page_.clear();
        std::string key = opt_.keyFrom;
        std::int32_t rec = 0;
        Line first;
        bool found = false;
        if (walk_.seek(key, rec) && InRange(key)) found = Shown(key, rec, first);
        // Shown may have read a record since the first seek, so the cursor is set again before
        // stepping on. This is the path for a first entry that is in range but masked out or
        // refused by lineOf.
        if (!found && walk_.seek(key, rec) && InRange(key)) found = NextShown(first);
        if (found) {
            page_.push_back(first);
            const std::deque<Line> more = Following(first, body_ - 1, true);
            page_.insert(page_.end(), more.begin(), more.end());
        }
        cur_ = 0;
        console::WindowFooter(w_, 1, "");
    }

    // Slides the page forward a body's worth at a time, dropping lines from the front, so the last
    // page stays full. With 10 rows and 23 lines the page goes from 1-10 to 11-20 and then 14-23.
    // Needs at least one line on the page; Esc or Alt stops it at the lines reached so far.
    void ReadToEnd() {
        console::WindowFooter(w_, 2, "");
        while (!stop_ && !Alt()) {
            const std::deque<Line> more = Following(page_.back(), body_, true);
            if (more.empty()) break;
            for (const Line& l : more) {
                page_.push_back(l);
                if (static_cast<int>(page_.size()) > body_) page_.pop_front();
            }
            CheckBreak();
        }
        cur_ = static_cast<int>(page_.size()) - 1;
        console::WindowFooter(w_, 1, "");
    }

    bool MoreAfter() {
        Line l;
        // The look is not breakable, so it neither takes keys nor heeds stop_; it does read
        // records, which changes the one last read.
        return !page_.empty() && PositionAt(page_.back()) && NextShown(l, false);
    }
    bool MoreBefore() {
        Line l;
        return !page_.empty() && PositionAt(page_.front()) && PrevShown(l, false);
    }

    void Scroll(bool down) {
        const std::deque<Line> more = Following(down ? page_.back() : page_.front(), 1, down);
        if (more.empty()) {
            // An empty result after Esc means the read was broken off, not that the edge was
            // reached, so it makes no sound.
            if (!stop_) console::RefusalSound();
            return;
        }
        if (down) {
            page_.push_back(more.front());
            if (static_cast<int>(page_.size()) > body_) page_.pop_front();
            cur_ = static_cast<int>(page_.size()) - 1;
        } else {
            page_.push_front(more.front());
            if (static_cast<int>(page_.size()) > body_) page_.pop_back();
            cur_ = 0;
        }
    }

    void TurnPage(bool down) {
        const std::deque<Line> more = Following(down ? page_.back() : page_.front(), body_, down);
        if (more.empty()) {
            if (!stop_) console::RefusalSound();
            return;
        }
        std::deque<Line> next = more;
        // A short page keeps lines of the old one so that it stays full.
        while (static_cast<int>(next.size()) < body_ && !page_.empty()) {
            if (down) {
                next.push_front(page_.back());
                page_.pop_back();
            } else {
                next.push_back(page_.front());
                page_.pop_front();
            }
        }
        page_ = next;
        cur_ = down ? static_cast<int>(page_.size()) - 1 : 0;
    }

    std::string RowText(const Line& l) const {
        std::string t = opt_.recordNumbers ? convert::IntToTextZero(l.rec, 4) + ": " + l.text : l.text;
        // The shift applies after the record number is added, so the number scrolls out of sight
        // with the text. A shift beyond the end gives a blank row.
        t = col0_ < static_cast<int>(t.size()) ? t.substr(static_cast<std::size_t>(col0_)) : std::string();
        return convert::PadRight(t, ' ', width_);
    }

    void Draw() {
        // Rows past the end of a short page are written as blanks, to wipe what stood there
        // before.
        for (int r = 0; r < body_; ++r)
            console::WindowWrite(r < static_cast<int>(page_.size())
                                     ? RowText(page_[static_cast<std::size_t>(r)])
                                     : std::string(static_cast<std::size_t>(width_), ' '),
                                 w_, 0, 2 + r);
        // Goes after the rows, which would otherwise overwrite the vertical lines.
        DrawRules();
        console::WindowScrollMarks(w_, col0_ > 0, col0_ + width_ < LineWidth(), MoreBefore(), MoreAfter());
    }

    void DrawRules() {
        const auto& sys = console::Sys();
        const std::string v(1, static_cast<char>(sys.Frame(console::kVertical)));
        const std::string down(1, static_cast<char>(sys.Frame(console::kTeeDown)));
        const std::string up(1, static_cast<char>(sys.Frame(console::kTeeUp)));
        // Each non-blank character of the header marks a window column that gets a vertical rule.
        // The rules stay in place when the text is shifted sideways.
        for (int i = 0; i < static_cast<int>(opt_.header.size()) && i < width_; ++i) {
            if (opt_.header[static_cast<std::size_t>(i)] == ' ') continue;
            console::WriteText(down, w_.left + i, w_.top + 1, w_.colour);
            for (int r = 0; r < body_; ++r) console::WriteText(v, w_.left + i, w_.top + 2 + r, w_.colour);
            console::WriteText(up, w_.left + i, w_.bottom - 1, w_.colour);
        }
    }

    // The 6 is the room for the record number: four digits, a colon and a blank. With lineWidth
    // 100, a window of 76 and numbers shown, the width is 106 and the left column can go up to 30.
    int LineWidth() const { return std::max(opt_.lineWidth, width_) + (opt_.recordNumbers ? 6 : 0); }

    // Type-to-find over the lines of the page; the index chosen, or -1.
    int Find(std::uint8_t ch) {
        // The typed letters add up while two or more lines match; one match or none starts afresh.
        // With ANNA, ANTON and BILL on the page, "A" and "N" leave two matches and the cursor on
        // ANNA, then "T" leaves only ANTON, which is chosen at once.
        search_ += static_cast<char>(KeyFold(ch));
        int matches = 0, first = -1;
        for (int i = 0; i < static_cast<int>(page_.size()); ++i) {
            if (!FoldedStartMatches(page_[static_cast<std::size_t>(i)].text, search_)) continue;
            if (first < 0) first = i;
            ++matches;
        }
        if (first >= 0) cur_ = first;
        if (matches < 2) search_.clear();
        return matches == 1 ? first : -1;
    }

    BrowseResult Choose(std::uint8_t key) {
        BrowseResult r;
        const Line& l = page_[static_cast<std::size_t>(cur_)];
        console::FlashRun(w_.left, w_.top + 2 + cur_, width_);
        // Makes the chosen record the one last read; Draw has since read others to set the scroll
        // marks.
        walk_.read(l.rec);
        r.key = key;
        r.line = l.text;
        r.record = l.rec;
        return r;
    }

    BrowseResult Browse() {
        LoadFirst();
        if (stop_) return {};
        if (page_.empty()) {
            console::WindowFooter(w_, 3, "");
            // Waits for a key so that the operator can see the empty window before it closes.
            console::ReadKey();
            return {};
        }
        for (;;) {
            cur_ = std::clamp(cur_, 0, static_cast<int>(page_.size()) - 1);
            Draw();
            console::WindowMarkRow(w_, 2 + cur_, width_, true);
            console::GotoXY(w_.left, w_.top + 2 + cur_);
            const console::Key k = console::ReadKeyWithMouseMode(7);
            // The mark comes off while cur_ still names the row it was put on.
            console::WindowMarkRow(w_, 2 + cur_, width_, false);
            const std::uint16_t word = console::LastKeyWord();
            if (console::MouseAction() == 8) {
                // Body row 0 lies two rows below the window's top. The mouse only moves the cursor
                // here, and a row without a line changes nothing.
                const int r = console::MouseRow() - (w_.top + 2);
                if (r >= 0 && r < static_cast<int>(page_.size())) cur_ = r;
                continue;
            }
            if (opt_.altKeysLeave && console::IsAltKey(word)) {
                // Puts the Alt key back so that the caller can read it as its next key.
                console::PushKey(word);
                BrowseResult r;
                r.key = kAltLeft;
                return r;
            }
            if (!k.control) {
                const int i = Find(k.code);
                if (i >= 0) return Choose(kEnter);
                continue;
            }
            search_.clear();
            // Tested before the switch, so a key listed in exitKeys chooses the line even if it
            // has a meaning below.
            if (k.code == kEnter || opt_.exitKeys.Has(k.code)) return Choose(k.code);
            switch (k.code) {
                case kEsc:
                    return {};
                case kUp:
                    if (cur_ > 0)
                        --cur_;
                    else
                        Scroll(false);
                    break;
                case kDown:
                    if (cur_ + 1 < static_cast<int>(page_.size()))
                        ++cur_;
                    else
                        Scroll(true);
                    break;
                case kPgUp:
                    // The first press goes to the top of the page, and only a press made there
                    // turns it; PgDn works the same way at the bottom.
                    if (cur_ > 0)
                        cur_ = 0;
                    else
                        TurnPage(false);
                    break;
                case kPgDn:
                    if (cur_ + 1 < static_cast<int>(page_.size()))
                        cur_ = static_cast<int>(page_.size()) - 1;
                    else
                        TurnPage(true);
                    break;
                case kCtrlEnd:
                    ReadToEnd();
                    break;
                case kCtrlHome:
                    LoadFirst();
                    break;
                case kLeft:
                    if (col0_ > 0)
                        --col0_;
                    else
                        console::RefusalSound();
                    break;
                case kRight:
                    if (col0_ + width_ < LineWidth())
                        ++col0_;
                    else
                        console::RefusalSound();
                    break;
                case kHome:
                    col0_ = 0;
                    break;
                case kEnd:
                    col0_ = std::max(0, LineWidth() - width_);
                    break;
                default:
                    break;
            }
            // Esc typed while lines were read ends the browser as Esc.
            if (stop_) return {};
        }
    }

    // Both are references, so the caller's walk and options must outlive the browser.
    const BrowseWalk& walk_;
    const BrowseOptions& opt_;
    console::WindowRecord w_;
    int width_ = 0, body_ = 1;
    std::deque<Line> page_;
    // cur_ is an index into page_, and col0_ the first text column shown.
    int cur_ = 0, col0_ = 0;
    std::string search_;
    // Once set it stays set, so every breakable read after it ends at once and the browser closes.
    bool stop_ = false;
};

}  // namespace

BrowseResult BrowseRecords(const BrowseWalk& walk, const BrowseOptions& options) {
    Browser b(walk, options);
    return b.Run();
}

}  // namespace vc::dialogs
