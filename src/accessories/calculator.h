// The pocket calculator that F2 opens over a screen form: four operations
// on doubles, a percent key, one memory register, and the arrows that trade
// values with the form's current field.
#pragma once

#include "dialogs/forms.h"

namespace vc::accessories {

// Opens the calculator beside the form's current field (or, without a
// form, at the column and row), runs it until Up or Esc and closes it. Up
// types the value into the field: End, the digits with the field's
// decimals, and Enter are pushed so that the field's editor reads them.
void RunCalculator(int col, int row, dialogs::Form* form, dialogs::Record record);

// Makes F2 in forms open the calculator (start-up and tests).
void InstallCalculator();

}  // namespace vc::accessories
