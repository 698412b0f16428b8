// Forms tests: the test forms compiled from tests/dialogs/data/DLGTEST and
// the installation's FL00 into a forms directory of the test's own.
#pragma once

#include "console/state.h"
#include "console/system_record.h"
#include "dialogs/dialogs_fixture.h"
#include "dialogs/form_source.h"
#include "dialogs/forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace vc::dialogs {

#pragma pack(push, 1)
// The record that form 100-1 edits.
struct TestRecord {
    std::int16_t quantity;  // 0
    std::uint16_t date;     // 2
    char text[10];          // 4
    // The first byte is the count, which leaves room for 10 characters.
    std::uint8_t note[11];  // 14, counted
    std::uint8_t pad1;
    std::int32_t counter;   // 26
    std::uint16_t flags;    // 30: bits 4-6 group, bit 3 active
    std::uint8_t category;  // 32
    std::uint8_t pad2;
    double price;           // 34
    std::uint16_t minutes;  // 42
    double balance;         // 44
    char code[6];           // 52
};
#pragma pack(pop)
// Form fields reach the record by byte offset, so the packing must hold. With natural alignment
// counter would already move from 26 to 28, and everything after it too.
static_assert(sizeof(TestRecord) == 58);

class FormsFixture : public DialogsFixture {
protected:
    // The base goes first because it resets the console state, which would undo the forms
    // directory set at the end.
    void SetUp() override {
        DialogsFixture::SetUp();
        // The process number keeps test programs that run at the same time out of each other's
        // files.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("dlg_forms_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        Compile(std::string(VATCONV_SOURCE_DIR) + "/tests/dialogs/data/DLGTEST", "DLGTEST");
        Compile(std::string(VATCONV_SOURCE_DIR) + "/forms/FL00", "FL00");
        console::Sys().SetFormsDirectory(dir_.string() + "/");
    }
    void TearDown() override {
        DialogsFixture::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // A failed ASSERT leaves only this helper, so SetUp carries on without the file.
    void Compile(const std::string& src, const std::string& name) {
        const CompiledForms c = CompileFormsDirectory(src);
        ASSERT_TRUE(c.errors.empty()) << c.errors[0].Text();
        WriteFile(name + ".FRM", c.bytes);
    }
    // An existing file is replaced, so a test can put its own bytes in place of a compiled file.
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream f(dir_ / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> ReadFile(const std::string& name) {
        std::ifstream f(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and the
    // caller still gets f, which starts as null.
    Form* Load(int form, int item) {
        Form* f = nullptr;
        EXPECT_TRUE(OpenFormsFile(""));
        EXPECT_TRUE(OpenFormsFile("DLGTEST"));
        EXPECT_TRUE(LoadForm(form, item, f));
        return f;
    }
    std::filesystem::path dir_;
};

}  // namespace vc::dialogs
