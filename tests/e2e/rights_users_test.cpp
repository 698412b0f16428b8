// An installation that belongs to a group, used by real Unix users: two
// members work with it in turn, each with what the other made, and a user
// outside the group can open nothing. The users and the group are made for
// the test and removed whatever happens; without root the test is skipped.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "conv_support.h"
#include "core/cp737.h"
#include "screens_support.h"
#include "shell/service_keys.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Tool(const char* name) {
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/"})
        if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return std::string(dir) + name;
    return name;
}

// Runs a system tool quietly, a few times while another one holds the user
// database locked.
bool System(const std::string& cmd) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (std::system((cmd + " >/dev/null 2>&1").c_str()) == 0) return true;
        ::usleep(200000);
    }
    return false;
}

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// A group and users for the test; all of them go when it ends.
class Accounts {
public:
    ~Accounts() {
        for (const std::string& u : users_) System(Tool("userdel") + " " + u);
        if (!group_.empty()) System(Tool("groupdel") + " " + group_);
    }
    bool MakeGroup(const std::string& name) {
        if (!System(Tool("groupadd") + " " + name)) return false;
        group_ = name;
        return true;
    }
    bool MakeUser(const std::string& name, const std::string& supplementary, Account& out) {
        std::string cmd = Tool("useradd") + " -M -N -s /usr/sbin/nologin";
        if (!supplementary.empty()) cmd += " -G " + supplementary;
        if (!System(cmd + " " + name)) return false;
        users_.push_back(name);
        const passwd* pw = ::getpwnam(name.c_str());
        if (pw == nullptr) return false;
        out = {name, pw->pw_uid, pw->pw_gid};
        return true;
    }

private:
    std::string group_;
    std::vector<std::string> users_;
};

class GroupInstallation : public ConvRun {
protected:
    void SetUp() override {
        ConvRun::SetUp();
        ::chmod(scratch_.c_str(), 0755);
        // The programs, where the test's users may run them.
        bin_ = scratch_ + "/bin";
        fs::create_directories(bin_ + "/forms");
        for (const std::string& exe : {std::string(VATCONV_BIN), std::string(VATCONV_ADMIN_BIN)})
            fs::copy_file(exe, bin_ + "/" + fs::path(exe).filename().string());
        for (const auto& e : fs::directory_iterator(std::string(VATCONV_BUILD_DIR) + "/forms"))
            if (e.path().extension() == ".FRM")
                fs::copy_file(e.path(), bin_ + "/forms/" + e.path().filename().string());
        // What the users' runs write: screens and messages.
        out_ = scratch_ + "/out";
        fs::create_directories(out_);
        ::chmod(out_.c_str(), 01777);
    }

    // Runs body in a child process as the user (groups included), in dir;
    // its exit code.
    static int AsUser(const Account& who, const std::string& dir, const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::initgroups(who.name.c_str(), who.gid) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)
                ::_exit(125);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A program of bin_ as the user, its output in out_/tag.out and .err.
    RunResult Program(const Account& who, const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input = "", const std::string& task = "") {
        static int runs = 0;
        const std::string tag = out_ + "/" + std::to_string(++runs);
        std::ofstream(tag + ".in") << input;
        RunResult r;
        r.rc = AsUser(who, dir, [&] {
            const int in = ::open((tag + ".in").c_str(), O_RDONLY);
            const int out = ::open((tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open((tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (task.empty())
                ::unsetenv("TASK");
            else
                ::setenv("TASK", task.c_str(), 1);
            ::unsetenv("VATCONV_FORMS");
            ::setenv("LC_ALL", "el_GR.UTF-8", 1);  // the words these tests read
            std::vector<char*> argv;
            const std::string exe = bin_ + "/" + args[0];
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            return 127;
        });
        r.out = Slurp(tag + ".out");
        r.err = Slurp(tag + ".err");
        return r;
    }

    // vatconv headless with the keys as the user, as workstation task; the
    // screens dumped.
    RunResult Vatconv(const Account& who, const std::string& keys, int task) {
        static int runs = 0;
        const std::string keyFile = out_ + "/keys" + std::to_string(++runs), screens = keyFile + ".screens";
        std::ofstream(keyFile) << keys;
        RunResult r = Program(who, Dir(), {"vatconv", "--headless", "--keys", keyFile, "--dump-screen", screens}, "",
                              std::to_string(task));
        KeepScreens(screens);
        r.out = Slurp(screens);
        return r;
    }

    std::string bin_, out_;
};

const std::string kDone = "Η εργασία ολοκληρώθηκε επιτυχώς";
const std::string kYes = "N{Enter}{Dump}{Enter}{Esc}";

TEST_F(GroupInstallation, TwoMembersWorkInTurnAndNobodyElseOpensAnything) {
    if (::geteuid() != 0) GTEST_SKIP() << "making the test's users and group needs root";
    for (const char* tool : {"useradd", "userdel", "groupadd", "groupdel"})
        if (::access(Tool(tool).c_str(), X_OK) != 0) GTEST_SKIP() << "no " << tool << " on this machine";
    const std::string id = std::to_string(::getpid() % 1000000);
    Accounts accounts;
    Account anna, babis, costas;
    const std::string group = "vcgrp" + id;
    ASSERT_TRUE(accounts.MakeGroup(group)) << "groupadd";
    ASSERT_TRUE(accounts.MakeUser("vcanna" + id, group, anna)) << "useradd";
    ASSERT_TRUE(accounts.MakeUser("vcbabis" + id, group, babis));
    ASSERT_TRUE(accounts.MakeUser("vccost" + id, "", costas));
    const gid_t gid = ::getgrnam(group.c_str())->gr_gid;

    // Anna makes the installation in a directory of hers, a company with
    // items and a service key.
    ASSERT_EQ(::mkdir(Dir().c_str(), 0755), 0);
    ASSERT_EQ(::chown(Dir().c_str(), anna.uid, anna.gid), 0);
    RunResult r = Program(anna, scratch_, {"vatconv-admin", "init", Dir(), "--group", group, "--key", "-"}, "ΚΛΕΙΔΙ\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    r = Program(anna, scratch_,
                {"vatconv-admin", "company", Dir(), "1", "--capacity", "200", "--vat", "7=17", "--vat", "9=24"});
    ASSERT_EQ(r.rc, 0) << r.err;
    Write("items.csv", "code,description,category,vat\nA100,one,1,7\nA101,two,2,7\nB100,three,1,3\n");
    r = Program(anna, scratch_, {"vatconv-admin", "import-items", Dir(), "1", File("items.csv")});
    ASSERT_EQ(r.rc, 0) << r.err;
    r = Program(anna, scratch_, {"vatconv-admin", "service-key", Dir(), "1", "--key", "-"}, "SERV1\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    {
        // The event log on, so that each run appends to a file the other made.
        std::fstream uio(Dir() + "/SYSTEM.UIO", std::ios::in | std::ios::out | std::ios::binary);
        uio.seekg(9);
        const int b = uio.get();
        uio.seekp(9);
        uio.put(static_cast<char>(b | 0x08));
    }

    // Babis logs in with the administrator's service key and converts; he
    // may not set service keys, and a file of his own is refused.
    r = Vatconv(babis, "SERV1{Enter}{F6}1{Enter}" + Mapping(7, 9) + kYes, 1);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(r.out, kDone)) << r.out;
    r = Program(babis, scratch_, {"vatconv-admin", "service-key", Dir(), "2", "--key", "-"}, "EVIL\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "μόνο ο root ή ο κάτοχος της εγκατάστασης")) << r.err;
    r = Program(babis, scratch_, {"vatconv-admin", "operator", Dir(), "1", "--key", "-"}, "ΜΠΑΜΠΗΣ\n");
    EXPECT_EQ(r.rc, 0) << "the installation record Anna made: " << r.err;

    // Anna converts again, as operator 1 whose key Babis set, over the files
    // he wrote.
    r = Vatconv(anna, "ΜΠΑΜΠΗΣ{Enter}{F6}1{Enter}" + Mapping(9, 3) + kYes, 2);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(r.out, kDone)) << r.out;
    r = Program(anna, scratch_, {"vatconv-admin", "export-items", Dir(), "1"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(Has(r.out, ",A100,one,1,3,")) << r.out;
    r = Program(babis, scratch_, {"vatconv-admin", "check", Dir()});
    EXPECT_EQ(r.rc, 0) << r.err;

    // A service key file Babis puts in place of Anna's is refused, and the
    // program says so.
    EXPECT_EQ(AsUser(babis, Dir(),
                     [] {
                         shell::ServiceKeySets sets;
                         sets[0][0] = shell::HashServiceKey("EVIL");
                         const std::string text = shell::FormatServiceKeyFile(sets);
                         ::unlink("SYS/SERVICE.KEY");
                         std::ofstream("SYS/SERVICE.KEY") << text;
                         return ::chmod("SYS/SERVICE.KEY", 0640) == 0 ? 0 : 1;
                     }),
              0);
    r = Vatconv(babis, "EVIL{Enter}EVIL{Enter}EVIL{Enter}{Dump}{Enter}", 1);
    EXPECT_EQ(r.rc, 4) << r.err;  // the login was refused
    EXPECT_TRUE(Has(r.err, "ανήκει σε άλλον χρήστη (uid " + std::to_string(babis.uid) + ")")) << r.err;
    EXPECT_TRUE(Has(r.out, "Απαγορευμένη προσπέλαση")) << r.out;
    r = Program(anna, scratch_, {"vatconv-admin", "service-key", Dir(), "1", "--key", "-"}, "SERV1\n");
    EXPECT_EQ(r.rc, 0) << r.err;

    // Everything either of them made belongs to the group and to nobody else.
    std::vector<std::string> files;
    auto look = [&](const fs::path& p) {
        struct stat st {};
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
        const unsigned mode = st.st_mode & 07777;
        EXPECT_EQ(st.st_gid, gid) << p;
        EXPECT_EQ(mode & 07, 0u) << p << " " << std::oct << mode;
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(mode, 02770u) << p << " " << std::oct << mode;
        } else {
            files.push_back(p.string());
            EXPECT_EQ(mode, p.filename() == "SERVICE.KEY" ? 0640u : 0660u) << p << " " << std::oct << mode;
        }
    };
    look(Dir());
    for (const auto& e : fs::recursive_directory_iterator(Dir())) look(e.path());
    for (const char* made : {"SYS/VORNEKAS.ERR", "SYS/KVT.SYS", "DATA/001/FFEID1.DAT"})
        EXPECT_NE(std::find(files.begin(), files.end(), Dir() + "/" + made), files.end()) << made;

    // Costas, outside the group, opens nothing and the programs tell him.
    const int opened = AsUser(costas, "/", [&] {
        int n = 0;
        for (const std::string& f : files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            if (fd >= 0) ++n, ::close(fd);
        }
        if (::opendir(Dir().c_str()) != nullptr) ++n;
        return n;
    });
    EXPECT_EQ(opened, 0) << "files a user outside the group could open";
    r = Program(costas, scratch_, {"vatconv-admin", "check", Dir()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.err, "δεν μπορώ να μπω στον κατάλογο")) << r.err;
    r = Program(costas, scratch_, {"vatconv-admin", "export-items", Dir(), "1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vc::admin::test
