// `forms-dump FILE.FRM [DIR]`: the forms of a compiled forms file as
// sources, on standard output or as FORM-ITEM.txt files in DIR.
#pragma once

#include <string>

namespace vc::admin {

int DumpForms(const std::string& file, const std::string& dir);

}  // namespace vc::admin
