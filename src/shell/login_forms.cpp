/*
 * Fills the login record at its fixed offsets and loads the two login windows.
 */
#include "shell/login_forms.h"

#include "core/bytes.h"

namespace vc::shell {

// A string takes a length byte plus its maximum: 0 + 71 puts the suite at 71, and 71 + 51 puts the
// date at 122.
void LoginRecord::SetTitle(std::string_view t) { PutPStr(bytes.data(), kTitle, 70, t); }
void LoginRecord::SetSuite(std::string_view t) { PutPStr(bytes.data(), kSuite, 50, t); }
std::uint16_t LoginRecord::Date() const { return GetU16(bytes.data(), kDate); }
void LoginRecord::SetDate(std::uint16_t d) { PutU16(bytes.data(), kDate, d); }

bool LoginScreens::Open() {
    file = std::make_unique<ui::FormsFile>(kLoginFormsFile);
    if (!file->ok()) return false;
    appWindow = file->Load(kLoginForm, kAppWindowItem);
    keyWindow = file->Load(kLoginForm, kKeyWindowItem);
    return appWindow != nullptr && keyWindow != nullptr;
}

}  // namespace vc::shell
