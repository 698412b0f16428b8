// Every dialogs test starts from the state of a fresh program, on the
// headless console. Keys() gives the keys of a key script, handed out only
// when the code under test waits for a key, as an operator types them.
#pragma once

#include "console/state.h"
#include "core/core_state.h"
#include "dialogs/state.h"
#include "platform/console_device.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vc::dialogs {

class DialogsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        Keys("");
    }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        console::ResetConsoleState();
        ResetDialogsState();
        vc::ResetCore();
        platform::ResetPlatform();
    }

    // A fresh screen whose keys come from the script; {Dump} screens are
    // kept for Dumps().
    void Keys(const std::string& script) {
        dumpPath_ = ::testing::TempDir() + "dlg_dumps_" + std::to_string(::getpid()) + ".txt";
        std::remove(dumpPath_.c_str());
        auto d = std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(script),
                                                             platform::DumpSink::ToFile(dumpPath_));
        dev = d.get();
        platform::SetConsole(std::move(d));
    }

    // The screens dumped so far, as UTF-8 text of 25 lines each.
    std::vector<std::string> Dumps() const {
        std::ifstream f(dumpPath_);
        std::vector<std::string> screens;
        std::string line, screen;
        while (std::getline(f, line)) {
            if (line == "----") {
                screens.push_back(screen);
                screen.clear();
            } else {
                screen += line + "\n";
            }
        }
        return screens;
    }

    // The code page 737 characters of a piece of a row.
    std::string Screen(int col, int row, int n) const {
        std::vector<platform::Cell> cells(static_cast<std::size_t>(n));
        dev->ReadCells(col, row, cells.data(), n);
        std::string s;
        for (const auto& c : cells) s += static_cast<char>(c.ch);
        return s;
    }
    std::uint8_t Attr(int col, int row) const {
        platform::Cell c;
        dev->ReadCells(col, row, &c, 1);
        return c.attr;
    }
    int Refusals() const { return CountTones(100, 100); }
    int Alarms() const { return CountTones(1000, 400); }
    int CountTones(int hz, int ms) const {
        int n = 0;
        for (const auto& t : dev->Tones()) n += (t.frequencyHz == hz && t.lengthMs == ms);
        return n;
    }

    platform::HeadlessConsole* dev = nullptr;

private:
    std::string dumpPath_;
};

}  // namespace vc::dialogs
