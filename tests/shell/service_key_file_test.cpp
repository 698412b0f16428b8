// The service keys come from the administrator's file, and only while
// nobody else can have written it; never from the environment.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/cp737.h"
#include "shell/installation_file.h"
#include "shell/operators.h"
#include "shell/service_keys.h"
#include "shell/sh_fixture.h"
#include "shell/shell_state.h"

namespace vc::shell {
namespace {

class ServiceKeyFile : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        BuildInstallation();
        ASSERT_TRUE(ReadInstallationFile(record));
        // The installation's owner is the owner of the directory the
        // program works in.
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(::chdir(root.c_str()), 0);
    }
    // The environment and working directory belong to the whole process, so both are put back for
    // later tests. The directory is left before the base class deletes it.
    void TearDown() override {
        unsetenv("VATCONV_SERVICE_KEYS");
        if (::chdir(cwd) != 0) ADD_FAILURE() << "cwd";
        ShellFixture::TearDown();
    }
    // Chooses the key set in the record (0 or 1), then returns the operator number the key stands
    // for, or kNoOperator.
    int Operator(const std::string& key, int set) {
        record.SetServiceKeySet(set);
        return KeyToOperator(key, &record);
    }
    std::string Refusal() { return Cp737ToUtf8(ServiceKeyRefusal()); }
    // The shell keeps the keys it has read. Clearing the flag makes the next key typed read the
    // file again.
    void ReadAgain() { Shell().serviceKeysRead = false; }

    InstallationRecord record;
    char cwd[4096] = {};
};

TEST_F(ServiceKeyFile, TheEnvironmentGivesNoKeysTheAdministratorsFileDoes) {
    setenv("VATCONV_SERVICE_KEYS", "SERV1,SERV2,SERV3", 1);
    ReadAgain();
    EXPECT_EQ(Operator("SERV1", 0), kNoOperator) << "a key from the environment is refused";
    EXPECT_EQ(Refusal(), "");

    // An empty string leaves its slot without a key. WriteServiceKeys clears the read flag itself,
    // so ReadAgain is not needed here.
    WriteServiceKeys({"SERV1", "", "serv3"}, {"", "ALT2"});
    // Slot k of the chosen set gives operator -(k + 1): SERV1 in slot 0 is -1, serv3 in slot 2 is
    // -3. Case does not matter in the file or in the typed key. The empty key matches nobody,
    // although slot 1 of the first set is empty.
    struct Case {
        std::string key;
        int set, op;
    } cases[] = {
        {"SERV1", 0, -1},          {"serv1", 0, -1},         {"SERV3", 0, -3},
        {"SERV2", 0, kNoOperator}, {"ALT2", 0, kNoOperator}, {"ALT2", 1, -2},
        {"SERV1", 1, kNoOperator}, {"MAIN", 1, 0},           {"", 0, kNoOperator},
    };
    for (const auto& c : cases) EXPECT_EQ(Operator(c.key, c.set), c.op) << c.key << " set " << c.set;
    EXPECT_EQ(Refusal(), "");
}

TEST_F(ServiceKeyFile, AFileOthersMayHaveWrittenIsRefusedAndSaysWhy) {
    const std::string path = SysPath("SERVICE.KEY");
    // A case damages a good file in one way and names a piece of the refusal it must cause. In
    // "not a key" the first line is a comment, so the reported line is 2.
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* says;
        bool needsRoot = false;
    } cases[] = {
        {"group may write", [&] { ::chmod(path.c_str(), 0664); }, "μπορούν να το γράψουν κι άλλοι χρήστες"},
        {"all may write", [&] { ::chmod(path.c_str(), 0646); }, "μπορούν να το γράψουν κι άλλοι χρήστες"},
        {"a link",
         [&] {
             ::rename(path.c_str(), (path + ".REAL").c_str());
             // The file behind the link keeps its content, owner and mode, so the link itself is
             // what must be refused.
             if (::symlink((path + ".REAL").c_str(), path.c_str()) != 0) ADD_FAILURE() << "symlink";
         },
         "σύνδεσμος"},
        {"a directory",
         [&] {
             ::unlink(path.c_str());
             ::mkdir(path.c_str(), 0755);
         },
         "δεν είναι απλό αρχείο"},
        {"not a key", [&] { WriteHostText(path, "# keys\n1 1 SERV1\n"); }, "γραμμή 2"},
        {"another owner",
         [&] {
             // A group of -1 leaves the group unchanged, so the owner is the one thing that
             // differs.
             if (::chown(path.c_str(), 65534, static_cast<gid_t>(-1)) != 0) ADD_FAILURE();
         },
         "ανήκει σε άλλον χρήστη (uid 65534)", true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("skipped \"%s\": changing a file's owner needs root\n", c.what);
            continue;
        }
        // The case before may have left a file, a link or a directory under this name; remove_all
        // clears any of them, and a link without following it.
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path + ".REAL");
        WriteServiceKeys({"SERV1"});
        // The key must work before the damage; otherwise the refusal below would prove nothing.
        ASSERT_EQ(Operator("SERV1", 0), -1) << c.what;
        c.damage();
        // Without this the keys already read would go on being accepted and the damage would not
        // be noticed.
        ReadAgain();
        EXPECT_EQ(Operator("SERV1", 0), kNoOperator) << c.what;
        EXPECT_NE(Refusal().find(c.says), std::string::npos) << c.what << ": " << Refusal();
        // Searching backwards from position 0 can match just at the start, so this checks the
        // beginning of the message.
        EXPECT_EQ(Refusal().rfind("ΠΡΟΣΟΧΗ : Τα κλειδιά υπηρεσίας δεν διαβάστηκαν.|───────", 0), 0u) << Refusal();
        EXPECT_EQ(Operator("MAIN", 0), 0) << "the operators still log in";
    }
}

}  // namespace
}  // namespace vc::shell
