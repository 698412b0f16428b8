// What the forms code shares between its files: the edit of one field, the
// key reader of a form and the services of F1, F2 and F9.
#pragma once

#include "console/keys.h"
#include "dialogs/forms.h"

namespace vc::dialogs {

// Shows the value, runs the editor of the field's type on it and writes it
// back into the record.
void EditField(FormField* field, Record record);
// A key for the form at the field; Alt keys go to the menu bar of the desk
// accessories when it is allowed, else they are refused.
console::Key FormReadKey(Form* form, const FormField* field);
// F1 help pages, F2 calculator, F9 print.
void RunFieldService(std::uint8_t code, Form* form, FormField* field, Record record);
void ShowHelpPages(Form* form, const FormField* field);
void PrintForm(Form* form, Record record);

}  // namespace vc::dialogs
