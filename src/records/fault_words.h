// The words of the checkers' faults (file_check.h, open_check.h): Greek in
// code page 737, the program's own, or English when the run asked for it
// (Records().englishFaults).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vc::records {

// The text of the run's language with %1 to %9 replaced by args.
std::string FaultWords(std::string_view greek, std::string_view english, std::initializer_list<std::string> args = {});

}  // namespace vc::records
