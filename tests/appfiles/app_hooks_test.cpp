// The start-up wiring of the application files into the field files.
#include "appfiles/app_hooks.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "appfiles/catalogue.h"
#include "records/userfields_files.h"
#include "shell/shell_state.h"

namespace vc::appfiles {
namespace {

class AppHooksTest : public test::AppFixture {};

TEST_F(AppHooksTest, FieldFilesSeeTheSerialOptionAndTheCatalogueTitles) {
    InstallAppFilesHooks();
    const records::UserFieldsHooks& h = records::UserFields().hooks;
    struct Case {
        std::uint16_t options;
        bool serials;
    };
    for (const Case& c : {Case{0x0000, false}, Case{0x0200, true}, Case{0x0100, false}, Case{0xFFFF, true}}) {
        shell::Shell().appOptions = c.options;
        EXPECT_EQ(h.keepsSerialNumbers(), c.serials) << c.options;
    }
    EXPECT_FALSE(FileTitle(2).empty());
    EXPECT_EQ(h.catalogueTitle(2), FileTitle(2));
    // Loading the field files of a company without them works with the wiring.
    EXPECT_TRUE(records::LoadDefinedFields());
}

}  // namespace
}  // namespace vc::appfiles
