// The application definition file and the application code parameter, as
// the other programs of the suite write them.
#include <gtest/gtest.h>

#include "shell/app_definition.h"

namespace vc::audit {
namespace {

// Feeds literal lines to the definition parser, the number reader and the parameter splitter, and
// pins how they trim, split and shorten text.
TEST(AppDefinitionLayoutTest, LinesAndNumbers) {
    const auto def = shell::ParseAppDefinition(
        {"   Warehouse  ", "not used", "KVT000", "1 3", "@*.DAT", "@*.IN?", "@KVT000.PGF", "extra"});
    ASSERT_TRUE(def.has_value());
    EXPECT_EQ(def->title, "Warehouse");
    EXPECT_EQ(def->definitionName, "KVT000");
    EXPECT_TRUE(def->multiCompany);
    EXPECT_EQ(def->fileListLines, 3);

    // Four lines are enough and three are refused; the leading 0 of "0 7" turns multiCompany off.
    const auto single = shell::ParseAppDefinition({"T", "", "ABC", "0 7"});
    ASSERT_TRUE(single.has_value());
    EXPECT_FALSE(single->multiCompany);
    EXPECT_FALSE(shell::ParseAppDefinition({"T", "", "ABC"}).has_value());

    // ReadNumber uses up the string it is given, so the three calls below depend on their order.
    std::string line = "Multi: 1 , files 12";
    EXPECT_EQ(shell::ReadNumber(line), 1);
    EXPECT_EQ(shell::ReadNumber(line), 0);  // the run " , " holds "," alone: no number
    EXPECT_EQ(shell::ReadNumber(line), 12);

    struct Param {
        const char* text;
        const char* code;
        const char* installation;
    };
    // Without a comma the code doubles as installation name; a longer code is cut to eight
    // characters, LONGCODE12 to LONGCODE.
    for (const Param p :
         {Param{"KVT", "KVT", "KVT"}, Param{"KVT,VORN", "KVT", "VORN"}, Param{"LONGCODE12,X", "LONGCODE", "X"}}) {
        const shell::AppParameter a = shell::SplitAppParameter(p.text);
        EXPECT_EQ(a.code, p.code) << p.text;
        EXPECT_EQ(a.installationName, p.installation) << p.text;
    }
}

}  // namespace
}  // namespace vc::audit
