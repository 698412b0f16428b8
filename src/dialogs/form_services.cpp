// The services of a form's keys F1 (help pages), F2 (the calculator) and
// F9 (printing the form).
#include "dialogs/form_services.h"

#include "console/message_box.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/environment.h"
#include "core/heap.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace vc::dialogs {

using namespace keycode;

namespace {

// The hook's text takes precedence; without a hook the application title stands at the foot of the
// page.
std::string HelpFooter() {
    const auto& hook = Dialogs().hooks.helpFooter;
    if (hook) return hook();
    return console::Con().applicationTitle;
}

// Opens the forms file of the help pages; gives the name of the file that
// was open before ("" when it stays the same) through reopen.
bool OpenHelpFile(int formNo, std::string& reopen) {
    DialogsState& s = Dialogs();
    std::string name = formNo == 0 ? std::string("FL00") : s.formsName;
    // The old name is stored before the new file is opened, so the caller can return to it even
    // when the opening fails.
    reopen.clear();
    if (name == s.formsName) return true;
    reopen = s.formsName;
    return OpenFormsFile(name);
}

}  // namespace

// Shows help pages until the user stops or no further page loads, then restores the screen and the
// forms file. Form and item count only as a pair: if either is 0, both become 0 and the general
// page from FL00 is shown. Help form 12 with a field whose item is 0 thus gives page 0, 0.
void ShowHelpPages(Form* form, const FormField* field) {
    int formNo = form->header.helpForm;
    int item = field ? field->helpItem : 0;
    if (item == 0) formNo = 0;
    if (formNo == 0) item = 0;
    console::SavedArea* screen = console::SaveAreaMarked(0, 79, 0, 24);
    std::string reopen;
    if (OpenHelpFile(formNo, reopen)) {
        std::int32_t mark = 0;
        // Each page is loaded above this mark and released before the next one, so leafing through
        // many pages does not pile them up on the heap.
        MarkHeap(mark);
        Form* page = nullptr;
        // Help pages are stored under the negated form number: the pages for help form 12 are the
        // items of form -12.
        while (LoadForm(-formNo, item, page)) {
            DrawForm(page);
            const std::uint8_t key = console::StatusLine(console::kStatusWait, HelpFooter(), 0);
            // On a help page this header value is the item of the page that follows, 0 on the
            // last. It must be read before the heap is released, since the page lies there.
            const int next = page->header.helpForm;
            ReleaseHeap(mark);
            MarkHeap(mark);
            if ((key != kPgDn && key != kEnter && key != kF1) || next == 0) break;
            item = next;
        }
        ReleaseHeap(mark);
    }
    console::RestoreAreaMarked(screen);
    // Fatal because the program's forms come from that file. This also runs when the help file
    // could not be opened.
    if (!reopen.empty() && !OpenFormsFile(reopen))
        throw console::FatalErrorExit("the forms file " + reopen + " cannot be opened again");
}

// Builds the form as a 25 by 80 grid of characters and appends its rows to the output file. Later
// parts overwrite earlier ones: frame, texts, labels, then field values.
void PrintForm(Form* form, Record record) {
    const FormHeader& h = form->header;
    // Without a window rows 1 to 23 are printed, which leaves out the top and bottom rows of the
    // screen.
    const int top = h.windowOn ? h.windowTop : 1, bottom = h.windowOn ? h.windowBottom : 23;
    std::vector<std::string> lines(25, std::string(80, ' '));
    // Clips to the grid: a text of 5 characters at column 78 keeps its first 2.
    auto put = [&](std::string_view text, int col, int row) {
        if (row < 0 || row > 24 || col > 79) return;
        for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < 80; ++i)
            if (col + static_cast<int>(i) >= 0)
                lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(col) + i] = text[i];
    };
    if (h.frameOn) {
        const auto& sys = console::Sys();
        const int l = h.frameLeft, r = h.frameRight, t = h.frameTop, b = h.frameBottom;
        for (int c = l; c <= r; ++c) {
            put(std::string(1, static_cast<char>(sys.Frame(console::kHorizontal))), c, t);
            put(std::string(1, static_cast<char>(sys.Frame(console::kHorizontal))), c, b);
        }
        for (int row = t; row <= b; ++row) {
            put(std::string(1, static_cast<char>(sys.Frame(console::kVertical))), l, row);
            put(std::string(1, static_cast<char>(sys.Frame(console::kVertical))), r, row);
        }
        // The corners come last because both loops above have already written edge characters
        // there.
        put(std::string(1, static_cast<char>(sys.Frame(console::kTopLeft))), l, t);
        put(std::string(1, static_cast<char>(sys.Frame(console::kTopRight))), r, t);
        put(std::string(1, static_cast<char>(sys.Frame(console::kBottomLeft))), l, b);
        put(std::string(1, static_cast<char>(sys.Frame(console::kBottomRight))), r, b);
    }
    for (int i = 0; i < form->TextCount(); ++i)
        put(form->Texts()[i].text.view(), form->Texts()[i].col, form->Texts()[i].row);
    for (int i = 0; i < form->LabelCount(); ++i)
        put(form->Labels()[i].text.view(), form->Labels()[i].col, form->Labels()[i].row);
    for (int i = 0; i < form->FieldCount(); ++i) {
        FormField* f = form->Fields() + i;
        if (f->type == kFieldNone) continue;
        const FieldShown t = FieldText(f, record);
        put(t.text, t.col, f->row);
    }
    std::string path = GetEnvText("VATCONV_PRINTER");
    if (path.empty()) path = "PRN.TXT";
    // Opened for appending, so successive prints follow one another. Binary mode leaves line ends
    // alone, which is why the code writes CR LF itself.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!out) {
        console::StatusLine(console::kStatusWait, console::MessageText(21, ""), 0);
        return;
    }
    for (int row = top; row <= bottom; ++row) {
        std::string line = lines[static_cast<std::size_t>(row)];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        line += "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size()) break;
    }
    // The form feed makes the next form appended start on a new page.
    std::fputs("\f", out.get());
}

void RunFieldService(std::uint8_t code, Form* form, FormField* field, Record record) {
    switch (code) {
        case kF1:
            ShowHelpPages(form, field);
            break;
        case kF2: {
            const auto& calc = Dialogs().hooks.runCalculator;
            if (!calc) {
                console::RefusalSound();
                break;
            }
            // The calculator gets the field's position, or 0, 0 when there is no current field.
            calc(field ? field->col : 0, field ? field->row : 0, form, record);
            break;
        }
        case kF9:
            PrintForm(form, record);
            break;
        default:
            break;
    }
}

}  // namespace vc::dialogs
