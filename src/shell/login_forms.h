// The login windows of the forms file FLSTART (form 9904: item 10 the
// application window, item 12 the key window, item 5 the interrupted-run
// window) and the record their fields show.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "shell/shell_ui.h"

namespace vc::shell {

inline constexpr std::string_view kLoginFormsFile = "FLSTART";
inline constexpr int kLoginForm = 9904;
inline constexpr int kAppWindowItem = 10;
inline constexpr int kKeyWindowItem = 12;
inline constexpr int kInterruptedItem = 5;
// Fields of the windows.
inline constexpr int kLoginTitleField = 1;
inline constexpr int kLoginSuiteField = 2;
inline constexpr int kLoginDateField = 3;
inline constexpr int kLoginKeyField = 4;

inline constexpr const char* kSuiteName = "VORNEKAS";

// The record of the login windows: title string[70] at 0, the suite's name
// string[50] at 71, the working date at 122, the key's place string[7] at
// 124.
struct LoginRecord {
    static constexpr std::size_t kTitle = 0, kSuite = 71, kDate = 122, kKey = 124;
    std::array<std::uint8_t, 256> bytes{};
    std::span<std::uint8_t> span() { return bytes; }
    void SetTitle(std::string_view t);
    void SetSuite(std::string_view t);
    std::uint16_t Date() const;
    void SetDate(std::uint16_t d);
};

// FLSTART and its two login windows, taken when the registry is opened.
struct LoginScreens {
    std::unique_ptr<ui::FormsFile> file;
    ui::LoadedForm* appWindow = nullptr;
    ui::LoadedForm* keyWindow = nullptr;
    // The forms file and both windows; false when any is missing.
    bool Open();
};

}  // namespace vc::shell
