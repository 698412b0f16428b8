// Whole-program runs of vatconv over installations made by vatconv-admin:
// the program started headless in the installation directory with a key
// script, its screens collected, the item file read back.
#pragma once

#include <string>
#include <vector>

#include "admin_support.h"

namespace vc::admin::test {

struct ProgramRun {
    int rc = -1;
    std::vector<std::string> screens;  // {Dump} screens, then the screen at exit
    std::string err;
    bool Shows(const std::string& text) const;
};

// The keys of the login of operator 0 with today's date and the choice of
// company n.
std::string Login(int company);
// The keys of a whole mapping dialog: old and new category, the bounds of
// the code range, the letters typed over the mask's asterisks, and the
// category set ("" keeps 1-99).
std::string Mapping(int oldCat, int newCat, const std::string& from = "", const std::string& to = "",
                    const std::string& mask = "", const std::string& set = "");

class ConvRun : public AdminTest {
protected:
    // init, company 1 (with the VAT categories the runs use) and the items.
    void MakeItems(const std::string& csvRows, const std::vector<std::string>& companyArgs = {});
    void ImportItems(int company, const std::string& csvRows);
    // vatconv --headless with the keys, as workstation task; waits for it.
    ProgramRun Run(const std::string& keys, int task = 5);
    // The same, started; Wait collects it.
    int Start(const std::string& keys, int task, const std::string& tag);
    ProgramRun Wait(int pid, const std::string& tag);
    // The screens dumped so far by the run of the tag.
    std::string ScreensSoFar(const std::string& tag) const;
    // The bytes of company n's item file.
    std::string ItemFile(int company = 1) const;
    // The vat column of export-items, by record.
    std::vector<std::string> Vats(int company = 1);
};

}  // namespace vc::admin::test
