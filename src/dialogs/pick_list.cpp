/*
 * Builds linked lists of text items and lets the user choose from them in a titled box.
 * PickFromList makes a Picker, whose Run opens the box and hands over to Loop; Loop redraws with
 * Show, reads a key or mouse event and moves, searches, marks or returns. A negative initial value
 * turns on multiple choice, where an item's value is the order of its mark, written straight into
 * the caller's list. Besides the result, Dialogs().listAction tells whether the item was chosen or
 * is to be added or deleted.
 */
#include "dialogs/pick_list.h"

#include "console/keys.h"
#include "console/screen.h"
#include "console/window.h"
#include "convert/numbers.h"
#include "convert/text_pad.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vc::dialogs {

using namespace keycode;

List* ListNew(int numberWidth) {
    void* p = nullptr;
    GetBlock(p, sizeof(List));
    auto* l = new (p) List{};
    l->numberWidth = static_cast<std::int16_t>(std::max(numberWidth, 0));
    return l;
}

// The leading space is the place where Show puts the mark. With numberWidth 2 the third item reads
// " 03 : " and then the text; Choose removes the same width + 4 characters, so both must change
// together.
void ListAdd(List* list, std::string_view text, std::int32_t value) {
    void* p = nullptr;
    GetBlock(p, sizeof(ListItem));
    auto* it = new (p) ListItem{};
    std::string t = " ";
    if (list->numberWidth > 0) t += convert::IntToTextZero(list->count + 1, list->numberWidth) + " : ";
    t += text;
    it->text.assign(t);
    it->value = value;
    it->prev = list->last;
    if (list->last)
        list->last->next = it;
    else
        list->first = it;
    list->last = it;
    ++list->count;
}

// A bubble sort that swaps texts and values and leaves the links alone, so a pointer to an item
// may hold another entry afterwards. Equal items keep their order. compare sees the leading space
// and number as well, and must be consistent, or the passes may never end.
void ListSort(List* list, const std::function<int(std::string_view, std::string_view)>& compare) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (ListItem* a = list->first; a && a->next; a = a->next) {
            ListItem* b = a->next;
            if (compare(a->text.view(), b->text.view()) > 0) {
                std::swap(a->text, b->text);
                std::swap(a->value, b->value);
                swapped = true;
            }
        }
    }
}

namespace {

constexpr std::uint16_t kDownKeyWord = 0x5000;

class Picker {
public:
    // An initial of -3 allows up to three marks. Items that come in with a value above 0 count as
    // marked already; their values should run from 1 without gaps, as Toggle relies on that.
    Picker(List* list, std::int32_t initial) : list_(list), multi_(initial < 0), maxMarks_(-initial) {
        for (ListItem* it = list->first; it; it = it->next) items_.push_back(it);
        if (multi_)
            for (ListItem* it : items_) marked_ += it->value > 0;
    }

    std::int32_t Run(std::string_view title, std::int32_t initial, int left, int top, int bottom, std::string& chosen) {
        chosen.clear();
        Dialogs().listAction = kListChosen;
        Open(title, left, top, bottom);
        // Stays -1 for an empty list, as it does for Esc, so an item with the value -1 could not
        // be told from a cancelled choice.
        std::int32_t result = -1;
        if (items_.empty()) {
            console::WindowFooter(w_, 3, "");
            console::ReadKey();
        } else {
            console::WindowFooter(w_, multi_ ? 4 : 1, "");
            if (!multi_)
                for (std::size_t i = 0; i < items_.size(); ++i)
                    if (items_[i]->value == initial) {
                        cur_ = static_cast<int>(i);
                        break;
                    }
            Show();
            result = Loop(chosen);
        }
        console::CloseWindow(w_);
        return result;
    }

private:
    int Count() const { return static_cast<int>(items_.size()); }

    void Open(std::string_view title, int left, int top, int bottom) {
        // At least 27 columns; in multiple choice at least the 28 of its
        // footer, which names Ins as well.
        int width = multi_ ? 28 : 27;
        for (ListItem* it : items_) width = std::max(width, static_cast<int>(it->text.size()));
        std::string t(title);
        if (multi_ && t.size() < 60) t += " (Πολλ. Επιλ.)"_cp.view();
        width = std::max(width, static_cast<int>(t.size()) + 1);
        int right = left + width;
        // The box moves left to end at column 78: left 60 with width 30 becomes 48 to 78.
        if (right > 78) {
            right = 78;
            left = 78 - width;
        }
        const console::TitledBoxSize sz = console::OpenTitledBox(t, left, right, top, bottom, w_);
        width_ = sz.width;
        body_ = std::max(sz.bodyRows, 1);
    }

    // Keeps the cursor on the page, so other methods may change cur_ alone: with 10 rows and
    // first_ 0, cur_ 10 gives first_ 1. Rows past the last item are written as blanks to wipe what
    // stood there.
    void Show() {
        first_ = std::clamp(first_, 0, std::max(Count() - 1, 0));
        if (cur_ < first_) first_ = cur_;
        if (cur_ >= first_ + body_) first_ = cur_ - body_ + 1;
        for (int r = 0; r < body_; ++r) {
            const int i = first_ + r;
            std::string text = i < Count() ? items_[static_cast<std::size_t>(i)]->text.str() : std::string();
            // The mark goes into a copy, so the item's own text keeps its space.
            if (multi_ && i < Count() && items_[static_cast<std::size_t>(i)]->value > 0 && !text.empty())
                text[0] = static_cast<char>(0xFB);
            console::WindowWrite(convert::PadRight(text, ' ', width_), w_, 0, 2 + r);
        }
        console::WindowScrollMarks(w_, false, false, first_ > 0, first_ + body_ < Count());
    }

    // Marks stay numbered from 1 without gaps: with A 1, B 2 and C 3, unmarking B makes C 2. The
    // key pushed at the end steps to the next item when Loop reads it; at the limit the alarm
    // sounds and the cursor stays.
    void Toggle(ListItem* it) {
        if (it->value > 0) {
            const std::int32_t n = it->value;
            it->value = 0;
            --marked_;
            for (ListItem* o : items_)
                if (o->value > n) --o->value;
        } else if (marked_ >= maxMarks_) {
            console::AlarmSound();
            return;
        } else {
            it->value = ++marked_;
        }
        console::PushKey(kDownKeyWord);
    }

    // In multiple choice the result is the number of marks, possibly 0, and chosen is just the
    // item under the cursor; the caller finds the marked items by their values in the list.
    std::int32_t Choose(std::string& chosen) {
        ListItem* it = items_[static_cast<std::size_t>(cur_)];
        std::string t = it->text.str();
        const std::size_t prefix = list_->numberWidth > 0 ? static_cast<std::size_t>(list_->numberWidth) + 4 : 0;
        t.erase(0, std::min(prefix, t.size()));
        chosen = convert::Trim(t);
        if (multi_) return marked_;
        console::FlashRun(w_.left, w_.top + 2 + (cur_ - first_), width_);
        return it->value;
    }

    void MoveTo(int i) {
        if (i < 0 || i >= Count()) {
            console::RefusalSound();
            return;
        }
        cur_ = i;
    }

    // A left click, by where it lies: the key it stands for (0: ignored).
    std::uint8_t ClickKey() const {
        const int c = console::MouseCol(), r = console::MouseRow();
        // Rows are tested before columns, so the corners of the box turn pages. A click that
        // passes the tests below is Enter for the item at cur_, not for the row clicked; the
        // cursor gets there beforehand through mouse action 8 in Loop.
        if (r == w_.top || r == w_.top - 1) return kPgUp;
        if (r == w_.bottom || r == w_.bottom + 1) return kPgDn;
        if (c >= w_.left - 2 && c < w_.left) return kLeft;
        if (c > w_.right && c <= w_.right + 2) return kRight;
        if (r == w_.top + 1 || r == w_.bottom - 1) return 0;
        return kEnter;
    }

    // Type-to-find over the items of the page; true when the character
    // chose an item.
    bool Find(std::uint8_t ch, std::string& chosen, std::int32_t& result) {
        // FoldedStartMatches skips leading spaces in the text, so a space cannot begin a search
        // and steps down instead.
        if (ch == ' ' && search_.empty()) {
            MoveTo(cur_ + 1);
            return false;
        }
        search_ += static_cast<char>(KeyFold(ch));
        int matches = 0, firstMatch = -1;
        for (int i = first_; i < std::min(first_ + body_, Count()); ++i) {
            if (!FoldedStartMatches(items_[static_cast<std::size_t>(i)]->text.view(), search_)) continue;
            if (firstMatch < 0) firstMatch = i;
            ++matches;
        }
        if (firstMatch >= 0) cur_ = firstMatch;
        // With PAPER, PARTS and TAPE on the page, P and A each leave two matches and R leaves
        // PARTS, which is taken at once. A key that matches nothing drops the whole search, itself
        // included.
        if (matches < 2) search_.clear();
        if (matches != 1) return false;
        if (multi_) {
            Toggle(items_[static_cast<std::size_t>(cur_)]);
            return false;
        }
        result = Choose(chosen);
        return true;
    }

    std::int32_t Loop(std::string& chosen) {
        const bool edits = Dialogs().allowEditRequests;
        for (;;) {
            Show();
            const int row = 2 + cur_ - first_;
            console::WindowMarkRow(w_, row, width_, true);
            console::GotoXY(w_.left, w_.top + row);
            console::Key k = console::ReadKeyWithMouseMode(7);
            // The highlight is taken off before anything moves cur_ or first_, while row still
            // points at the marked line.
            console::WindowMarkRow(w_, row, width_, false);
            if (console::MouseAction() == 8) {
                const int r = console::MouseRow() - (w_.top + 2);
                if (r >= 0 && r < body_ && first_ + r < Count()) cur_ = first_ + r;
                continue;
            }
            if (console::MouseAction() == 1) {
                k = {ClickKey(), true};
                if (k.code == 0) continue;
            }
            if (!k.control) {
                std::int32_t result = -1;
                if (Find(k.code, chosen, result)) return result;
                continue;
            }
            // A control key ends the search, so the next character starts a new one.
            search_.clear();
            switch (k.code) {
                case kUp:
                case kLeft:
                    MoveTo(cur_ - 1);
                    break;
                case kDown:
                case kRight:
                    MoveTo(cur_ + 1);
                    break;
                case kPgUp:
                    // The first press goes to the top of the page, the next one back a page: with
                    // 10 rows, first_ 10 and cur_ 14, the cursor goes to 10 and then to 0.
                    if (cur_ != first_)
                        cur_ = first_;
                    else if (cur_ == 0)
                        console::RefusalSound();
                    else {
                        cur_ = std::max(cur_ - body_, 0);
                        first_ = std::max(first_ - body_, 0);
                    }
                    break;
                case kPgDn: {
                    // With 25 items, 10 rows and cur_ 4 the presses lead to 9, 19 and 24. first_
                    // stays within the list because a page is added only when items follow this
                    // one.
                    const int last = std::min(first_ + body_, Count()) - 1;
                    if (cur_ != last)
                        cur_ = last;
                    else if (cur_ == Count() - 1)
                        console::RefusalSound();
                    else {
                        cur_ = std::min(cur_ + body_, Count() - 1);
                        first_ += body_;
                    }
                    break;
                }
                case kHome:
                case kCtrlHome:
                    cur_ = 0;
                    break;
                case kEnd:
                case kCtrlEnd:
                    cur_ = Count() - 1;
                    break;
                case kEnter:
                case kF10:
                    return Choose(chosen);
                // Marks already set or removed in multiple choice stay in the list; Esc does not
                // undo them.
                case kEsc:
                    chosen.clear();
                    return -1;
                case kIns:
                    if (multi_) {
                        Toggle(items_[static_cast<std::size_t>(cur_)]);
                    } else if (edits) {
                        // The result looks like an ordinary choice, so a caller that allows edit
                        // requests must check listAction first. Run sets it back to kListChosen at
                        // each start.
                        Dialogs().listAction = kListAdd;
                        return Choose(chosen);
                    }
                    break;
                case kDel:
                    if (edits) {
                        Dialogs().listAction = kListDelete;
                        return Choose(chosen);
                    }
                    break;
                default:
                    break;
            }
        }
    }

    List* list_;
    bool multi_;
    int maxMarks_;
    int marked_ = 0;
    // Points into the caller's list in its order at construction, so the list must not change
    // while the box is open.
    std::vector<ListItem*> items_;
    console::WindowRecord w_;
    int width_ = 0, body_ = 1;
    int cur_ = 0, first_ = 0;
    // Holds folded scan codes, not the characters typed.
    std::string search_;
};

}  // namespace

std::int32_t PickFromList(List* list, std::string_view title, std::int32_t initial, int left, int top, int bottom,
                          std::string& chosen) {
    Picker p(list, initial);
    return p.Run(title, initial, left, top, bottom, chosen);
}

}  // namespace vc::dialogs
