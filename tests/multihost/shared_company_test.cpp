// One company on a GlusterFS volume, worked on from three hosts (three FUSE
// mounts, each a client with its own caches) at once: imports, logins with
// operator messages and the event log; then a conversion through one host
// and an export through another.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "admin/session.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "e2e/conv_support.h"
#include "multihost/hosts_support.h"
#include "shell/operator_messages.h"

namespace vc::multihost {
namespace {

constexpr int kImports = 6;  // TASK 1..6, two on each mount
constexpr int kItemsEach = 40;
constexpr int kLogins = 6;          // operators 1..6, TASK 11..16, one company each
constexpr int kMessageRecords = 8;  // every operator has a message in every record

class SharedCompany : public ::testing::Test {
protected:
    void SetUp() override {
        VC_NEED_BED();
        char tmpl[] = "/tmp/vc_hosts_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        scratch_ = tmpl;
    }
    void TearDown() override {
        if (!scratch_.empty() && !HasFailure()) std::system(("rm -rf '" + scratch_ + "'").c_str());
    }
    std::string Dir(int mount) const { return Mounts().at(mount - 1) + "/" + name_; }
    std::string OperatorKey(int op) const { return "ΣΤΑΘ" + std::to_string(op); }
    std::string OperatorLogin(int op, int company) const {
        return OperatorKey(op) + "{Enter}{F6}" + std::to_string(company) + "{Enter}";
    }

    std::string scratch_;
    std::string name_ = "six";
};

std::vector<std::vector<std::string>> ImportRows(int task) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kItemsEach; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "W%dN%03d", task, i);
        rows.push_back({code, "item " + std::to_string(task) + "-" + std::to_string(i), std::to_string(1 + i % 3),
                        std::to_string(1 + (i + task) % 3)});
    }
    return rows;
}

std::string MessageText(int record, int op) {
    return "R" + std::to_string(record) + " for operator " + std::to_string(op);
}

// A dated message for each operator in each record of the message file, so
// that every login rewrites every record while the others do the same.
void PlantMessages(const std::string& dir) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    admin::EnterInstallation(dir, false);
    ASSERT_EQ(shell::CreateMessagesFile(), 0);
    const std::uint16_t today = admin::Today();
    for (int r = 1; r <= kMessageRecords; ++r) {
        std::vector<std::uint8_t> rec(shell::kMessageRecordSize, 0);
        for (int op = 1; op <= kLogins; ++op)
            shell::PutMessageSlot(rec.data(), (op * 7 + r) % shell::kSlotsPerRecord,
                                  {today, 0, false, true, static_cast<std::uint8_t>(1u << op), 0, MessageText(r, op)});
        ASSERT_EQ(shell::WriteMessageRecord(r, rec.data()), 0);
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

// The event log switched on in the system record (byte 9, bit 3).
void SwitchEventLogOn(const std::string& dir) {
    std::string sys = ReadShared(dir + "/SYSTEM.UIO");
    ASSERT_GT(sys.size(), 9u);
    sys[9] = static_cast<char>(sys[9] | 0x08);
    WriteAll(dir + "/SYSTEM.UIO", sys);
}

struct LogEntry {
    int code, sub, workstation, op;
    std::string app, version, text;
};

std::string Counted(const std::string& rec, std::size_t at, std::size_t max) {
    const std::size_t n = static_cast<unsigned char>(rec[at]);
    return n > max ? "<length " + std::to_string(n) + ">" : rec.substr(at + 1, n);
}

TEST_F(SharedCompany, SixWorkstationsOnThreeHostsLoseNothingThenConversionAndExportAgree) {
    const auto& s = scratch_;
    ASSERT_EQ(Admin(s, {"init", Dir(1), "--key", "ΚΛΕΙΔΙ"}).code, 0);
    const Ended company = Admin(s, {"company", Dir(1), "1", "--capacity", "1000"});
    ASSERT_EQ(company.code, 0) << company.err;
    for (int op = 1; op <= kLogins; ++op) {
        ASSERT_EQ(Admin(s, {"operator", Dir(2), std::to_string(op), "--key", OperatorKey(op)}).code, 0);
        const Ended c = Admin(s, {"company", Dir(1 + op % 3), std::to_string(10 + op), "--capacity", "20"});
        ASSERT_EQ(c.code, 0) << c.err;
    }
    PlantMessages(Dir(3));
    SwitchEventLogOn(Dir(2));

    // Six imports of their own items, two through each host, and six
    // operators logging in at the same time, each through another host
    // than the one that planted the messages.
    std::vector<Started> imports;
    for (int t = 1; t <= kImports; ++t) {
        const std::string csv = s + "/items" + std::to_string(t) + ".csv";
        WriteAll(csv, ItemsCsv(ImportRows(t)));
        imports.push_back(StartAdmin(s, "import" + std::to_string(t), {"import-items", Dir(1 + t % 3), "1", csv}, t));
    }
    std::map<int, int> loginRuns;
    std::vector<std::pair<int, Started>> logins;
    for (int op = 1; op <= kLogins; ++op) {
        std::string keys = OperatorLogin(op, 10 + op);
        for (int m = 0; m < kMessageRecords; ++m) keys += "{Dump}{Enter}";
        keys += "{Esc}{Esc}";  // the mapping dialog, then the login
        logins.emplace_back(op, StartProgram(s, "login" + std::to_string(op), Dir(1 + (op + 1) % 3), keys, 10 + op));
    }
    for (auto& [op, run] : logins) {
        const Ended e = run.Wait(180);
        EXPECT_TRUE(e.inTime && e.code == 0) << "operator " << op << ": " << e.code << "\n" << e.err;
        ++loginRuns[op];
        const auto screens = Screens(s, "login" + std::to_string(op));
        std::string all;
        for (const auto& sc : screens) all += sc;
        for (int r = 1; r <= kMessageRecords; ++r)
            EXPECT_NE(all.find(MessageText(r, op)), std::string::npos)
                << "operator " << op << ": " << MessageText(r, op);
    }
    // Logins again while imports go on: nothing is due any more.
    std::vector<std::pair<int, Started>> again;
    for (int op = 1; op <= kLogins; ++op)
        again.emplace_back(op, StartProgram(s, "again" + std::to_string(op), Dir(1 + op % 3),
                                            OperatorLogin(op, 10 + op) + "{Dump}{Esc}{Esc}", 10 + op));
    for (auto& [op, run] : again) {
        const Ended e = run.Wait(180);
        EXPECT_TRUE(e.inTime && e.code == 0) << "operator " << op << " again: " << e.code << "\n" << e.err;
        ++loginRuns[op];
        for (const auto& sc : Screens(s, "again" + std::to_string(op)))
            EXPECT_EQ(sc.find("for operator"), std::string::npos) << "operator " << op << " again:\n" << sc;
    }
    for (int t = 1; t <= kImports; ++t) {
        const Ended e = imports[t - 1].Wait(300);
        EXPECT_TRUE(e.inTime && e.code == 0) << "import " << t << ": " << e.code << "\n" << e.err;
        EXPECT_NE(e.out.find("εισήχθησαν " + std::to_string(kItemsEach) + " είδη"), std::string::npos) << e.out;
    }

    // Every item once, as imported, seen through a third host.
    std::map<std::string, std::vector<std::string>> expected;
    for (int t = 1; t <= kImports; ++t)
        for (const auto& r : ImportRows(t)) expected[r[0]] = r;
    const Ended exported = Admin(s, {"export-items", Dir(3), "1"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const auto rows = ParseExport(exported.out);
    ASSERT_FALSE(rows.empty());
    std::map<std::string, int> seen;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_GE(r.size(), 6u);
        ++seen[r[2]];
        const auto it = expected.find(r[2]);
        if (it == expected.end()) {
            ADD_FAILURE() << "item not imported: " << r[2];
            continue;
        }
        EXPECT_EQ(r[3], it->second[1]) << r[2];
        EXPECT_EQ(r[4], it->second[2]) << r[2];
        EXPECT_EQ(r[5], it->second[3]) << r[2];
    }
    for (const auto& [code, row] : expected) EXPECT_EQ(seen[code], 1) << code;

    const Ended check = Admin(s, {"check", Dir(2)});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("κανένα σφάλμα"), std::string::npos) << check.out;

    // The event log: every entry whole, none lost. Each run of the program
    // logs "Login" at both company selections, the start after the first
    // and the start refused when the second login is left.
    const std::string log = ReadShared(Dir(1) + "/SYS/VORNEKAS.ERR");
    ASSERT_GE(log.size(), 128u);
    const int last = GetU16(reinterpret_cast<const std::uint8_t*>(log.data()), 6);
    ASSERT_EQ(log.size() % 128, 0u);
    ASSERT_LE(static_cast<std::size_t>(last + 1) * 128, log.size());
    std::map<std::pair<int, int>, int> perStationAndSub;
    std::string sequence;
    for (int n = 1; n <= last; ++n) {
        const std::string rec = log.substr(static_cast<std::size_t>(n) * 128, 128);
        const auto* b = reinterpret_cast<const std::uint8_t*>(rec.data());
        const LogEntry e{GetI16(b, 28),       static_cast<int>(GetI32(b, 30)),
                         GetI16(b, 6),        GetI16(b, 8),
                         Counted(rec, 14, 3), Counted(rec, 18, 9),
                         Counted(rec, 34, 57)};
        SCOPED_TRACE("entry " + std::to_string(n));
        EXPECT_EQ(e.code, 9999);
        EXPECT_EQ(e.app, "KVT");
        EXPECT_EQ(e.version, "(V.9.75)");
        EXPECT_EQ(rec.substr(100), std::string(28, '\0'));
        if (e.sub == 40) {
            EXPECT_EQ(Cp737ToUtf8(e.text), "Login Εφαρμογής");
        } else if (e.sub == 41) {
            EXPECT_EQ(Cp737ToUtf8(e.text).rfind("Ξεκίνημα Εφαρμογής", 0), 0u) << Cp737ToUtf8(e.text);
            EXPECT_EQ(e.op, e.workstation - 10);
        } else if (e.sub == 42) {
            EXPECT_EQ(Cp737ToUtf8(e.text), "Η Εφαρμογή δεν ξεκίνησε");
        } else {
            ADD_FAILURE() << "sub-code " << e.sub;
        }
        ++perStationAndSub[{e.workstation, e.sub}];
        sequence += " " + std::to_string(e.workstation) + ":" + std::to_string(e.sub);
    }
    SCOPED_TRACE("log:" + sequence + " (scratch " + s + ")");
    for (int op = 1; op <= kLogins; ++op) {
        EXPECT_EQ((perStationAndSub[{10 + op, 40}]), 2 * loginRuns[op]) << "operator " << op;
        EXPECT_EQ((perStationAndSub[{10 + op, 41}]), loginRuns[op]) << "operator " << op;
        EXPECT_EQ((perStationAndSub[{10 + op, 42}]), loginRuns[op]) << "operator " << op;
    }

    // Every message was received by its operator, and so tidied away.
    const std::string messages = ReadShared(Dir(2) + "/DATA/GALARMS.DAT");
    ASSERT_EQ(messages.size(), (kMessageRecords + 1) * shell::kMessageRecordSize);
    for (int r = 1; r <= kMessageRecords; ++r)
        for (int i = 0; i < shell::kSlotsPerRecord; ++i) {
            const auto* slot = reinterpret_cast<const std::uint8_t*>(messages.data()) + r * shell::kMessageRecordSize;
            const shell::MessageSlot m = shell::GetMessageSlot(slot, i);
            EXPECT_EQ(m.date, 0) << "record " << r << " slot " << i << ": \"" << m.text << "\" received "
                                 << int(m.received) << " of " << int(m.recipients);
        }

    // A conversion through one host while another host's import is refused
    // (the conversion holds the company alone), then an export through a
    // third sees exactly what the conversion wrote.
    const std::string keys =
        admin::test::Login(1) + admin::test::Mapping(1, 2) + "N{Enter}{Dump}{Pause 10000}{Enter}{Esc}";
    Started conversion = StartProgram(s, "convert", Dir(1), keys, 20);
    bool shown = false;
    for (int i = 0; i < 600 && !shown; ++i) {
        ::usleep(100000);
        for (const auto& sc : Screens(s, "convert"))
            shown = shown || sc.find("Η εργασία ολοκληρώθηκε επιτυχώς") != std::string::npos;
    }
    ASSERT_TRUE(shown) << ReadAll(s + "/convert.screens");
    WriteAll(s + "/late.csv", ItemsCsv({{"LATE1", "late", "1", "1"}}));
    const Ended late = Admin(s, {"import-items", Dir(2), "1", s + "/late.csv"}, 7);
    EXPECT_EQ(late.code, 1) << late.out << late.err;
    const Ended converted = conversion.Wait(120);
    EXPECT_TRUE(converted.inTime && converted.code == 0) << converted.code << converted.err;

    const Ended after = Admin(s, {"export-items", Dir(3), "1"});
    ASSERT_EQ(after.code, 0) << after.err;
    const auto rowsAfter = ParseExport(after.out);
    ASSERT_EQ(rowsAfter.size(), rows.size());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        auto want = rows[i];
        if (want[5] == "1") want[5] = "2";
        EXPECT_EQ(rowsAfter[i], want) << "record " << rows[i][0];
    }
    EXPECT_EQ(Admin(s, {"check", Dir(1), "1"}).code, 0);
}

}  // namespace
}  // namespace vc::multihost
