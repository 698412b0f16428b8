// The application registry and company selection: the entry of every
// program of the suite into the shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_ui.h"

namespace vc::shell {

// Reads the application's definition file and the installation record,
// reports an interrupted earlier run, logs the operator in and lets them
// choose a company. True with the company chosen; false when the operator
// left the login. The program ends (exit code 1) when the login windows or
// the definition file are missing or the definition is too short.
bool SelectApplicationCompany(std::string_view appParameter, bool skipMenu);

// Asks for a company number until one is accepted; false on Esc.
bool ChooseCompany();

// The lines of the companies of the base directory that use the
// application, sorted by name (the value of a line is the company number).
std::vector<ui::ListLine> CompanyLines();
// The pick list of the companies: the number chosen, 0 for none.
int ListCompanies();

// The text the event log records when a start is refused.
std::string_view StartRefusedText();

}  // namespace vc::shell
