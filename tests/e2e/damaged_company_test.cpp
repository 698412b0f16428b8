// A company with a damaged file: the checker says what is wrong with it
// and what it could not reach; the import and the conversion refuse to
// write into it and say to run the checker; nothing is carried from a
// damaged file into another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conv_support.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Put(const std::string& path, std::streamoff at, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Le(std::uint32_t v, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::uint32_t GetLe(const std::string& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The screen dumped before every key of the script.
std::string DumpedBeforeEachKey(const std::string& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t n = 1;
        if (keys[i] == '{')
            n = keys.find('}', i) - i + 1;
        else
            while (i + n < keys.size() && (static_cast<unsigned char>(keys[i + n]) & 0xC0) == 0x80) ++n;
        out += "{Dump}" + keys.substr(i, n);
        i += n;
    }
    return out;
}

std::string Rows(int from, int count) {
    std::string rows;
    for (int i = from; i < from + count; ++i)
        rows += 'K' + std::to_string(1000 + i) + ",item " + std::to_string(i) + ",1,7\n";
    return rows;
}

class DamagedCompany : public ConvRun {
public:
    std::string Company(const std::string& name) const { return Dir() + "/DATA/001/" + name; }
    // Every file of the item file, to see that nothing was written.
    std::string ItemFiles() const {
        return Bytes(Company("FFEID1.DAT")) + Bytes(Company("FFEID1.IN1")) + Bytes(Company("FFEID1.IN2"));
    }
    // The first leaf of an index is the page numbered by the height; the
    // page after it on the chain.
    std::streamoff FirstLeaf(const std::string& index) const {
        return static_cast<std::streamoff>(static_cast<unsigned char>(Bytes(Company(index))[12])) * 512;
    }
    std::streamoff SecondLeaf(const std::string& index) const {
        const std::string b = Bytes(Company(index));
        return static_cast<std::streamoff>(GetLe(b, static_cast<std::size_t>(FirstLeaf(index)) + 6, 4)) * 512;
    }
};

// Header fields as large as they go: every size worked out from them is
// the one the header means, not what is left of it in 32 bits.
TEST_F(DamagedCompany, CheckWorksOutTheSizesOfAnyHeader) {
    MakeCompany();
    struct Case {
        const char* file;
        std::string says;
    } cases[] = {
        {"FFEID1.DAT", "αναμένονται 4810363371520"},  // (2^31 - 1 + 1) records of 2240 bytes
        {"FFPIN.DAT", "αναμένονται 180388626432"},    // of 84 bytes
    };
    for (const Case& c : cases) {
        const std::string path = Company(c.file), original = Bytes(path);
        Put(path, 0, Le(0x7FFFFFFF, 4) + Le(0x7FFFFFFF, 4));
        const RunResult r = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(r.rc, 1) << c.file;
        EXPECT_TRUE(Has(r.err, std::string(c.file) + ": έχει ") && Has(r.err, c.says)) << r.err;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
    }
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

// The files a parameter file names cannot be reached when it is damaged:
// the checker says which, and changes nothing.
TEST_F(DamagedCompany, CheckNamesWhatItCouldNotReachAndWritesNothing) {
    MakeItems("A100,one,1,7\n");
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    struct Case {
        const char* what;
        std::string file, bytes;  // written whole over the file, or cut to it
        std::vector<std::string> says;
    } cases[] = {
        {"definition of 0xFF",
         "KVT000.PGF",
         std::string(512, '\xFF'),
         {"KVT000.PGF: όνομα εταιρίας 255 χαρακτήρων", "Αρχείο Ειδών Αποθήκης: δεν ελέγχθηκε",
          "Αρχείο Πινάκων: δεν ελέγχθηκε", "δεν ελέγχθηκαν"}},
        {"definition cut short",
         "KVT000.PGF",
         std::string(100, '\0'),
         {"KVT000.PGF: έχει 100 bytes", "Αρχείο Λογαριασμών: δεν ελέγχθηκε"}},
        {"second definition of 0xFF",
         "KVT001.PGF",
         std::string(512, '\xFF'),
         {"KVT001.PGF: όνομα εταιρίας", "Αρχείο Αξιογράφων: δεν ελέγχθηκε"}},
        {"a file the program opens is gone", "FFSYNT.DAT", "", {"FFSYNT.DAT: λείπει"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir());
        fs::copy(pristine, Dir(), fs::copy_options::recursive);
        if (c.bytes.empty())
            fs::remove(Company(c.file));
        else
            std::ofstream(Company(c.file), std::ios::binary | std::ios::trunc) << c.bytes;
        const std::string names =
            Bytes(Company("CMPEXTRA.DAT")) + Bytes(Company("KVT000.PGF")) + Bytes(Company("KVT001.PGF"));
        const RunResult r = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(r.rc, 1);
        for (const std::string& s : c.says) EXPECT_TRUE(Has(r.err, s)) << s << "\n" << r.err;
        EXPECT_FALSE(Has(r.err, "όσα χρησιμοποιούνται από άλλους σταθμούς")) << "nobody else was at work\n" << r.err;
        EXPECT_EQ(Bytes(Company("CMPEXTRA.DAT")) + Bytes(Company("KVT000.PGF")) + Bytes(Company("KVT001.PGF")), names);
    }
}

// A company name or a parameter file that cannot be read is never written
// into the other file: the program stops at the damaged parameter file.
TEST_F(DamagedCompany, DamagedNameFilesAreNotCarriedIntoEachOther) {
    MakeItems("A100,one,1,7\n");
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    struct Case {
        const char* what;
        void (*damage)(DamagedCompany&);
        std::string says;
    } cases[] = {
        {"parameter file of 0xFF",
         [](DamagedCompany& t) {
             std::ofstream(t.Company("KVT000.PGF"), std::ios::binary | std::ios::trunc) << std::string(512, '\xFF');
         },
         "κατεστραμμένο"},
        // No name in the parameter files, a name of 200 characters in the
        // company data: the program goes on without copying it.
        {"company name longer than its field",
         [](DamagedCompany& t) {
             Put(t.Company("KVT000.PGF"), 0, std::string(1, '\0'));
             Put(t.Company("KVT001.PGF"), 0, std::string(1, '\0'));
             Put(t.Company("CMPEXTRA.DAT"), 0, std::string(1, '\xC8'));
         },
         "Παλαιός"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir());
        fs::copy(pristine, Dir(), fs::copy_options::recursive);
        c.damage(*this);
        const std::string data = Bytes(Company("CMPEXTRA.DAT")),
                          params = Bytes(Company("KVT000.PGF")) + Bytes(Company("KVT001.PGF"));
        const ProgramRun run = Run(DumpedBeforeEachKey(Login(1) + "{Esc}{Esc}{Esc}"));
        EXPECT_TRUE(run.Shows(c.says)) << (run.screens.empty() ? "" : run.screens.back());
        EXPECT_EQ(Bytes(Company("CMPEXTRA.DAT")), data);
        EXPECT_EQ(Bytes(Company("KVT000.PGF")) + Bytes(Company("KVT001.PGF")), params);
    }
}

const std::string kDamagedItems = "Το αρχείο Ειδών Αποθήκης είναι κατεστραμμένο";
const std::string kDone = "Η εργασία ολοκληρώθηκε επιτυχώς";

struct ItemDamage {
    const char* what;
    void (*damage)(DamagedCompany&);
};

// Damage the checker finds in the item file, each of a kind the opening
// can see at little cost.
const ItemDamage kHeaderDamage[] = {
    {"data file cut short", [](DamagedCompany& t) { fs::resize_file(t.Company("FFEID1.DAT"), 2240 * 150); }},
    {"record size word 2224", [](DamagedCompany& t) { Put(t.Company("FFEID1.DAT"), 10, Le(2224, 2)); }},
    {"index pages in use beyond its capacity",
     [](DamagedCompany& t) { Put(t.Company("FFEID1.IN2"), 0, Le(100000, 4)); }},
    {"first leaf of another level",
     [](DamagedCompany& t) { Put(t.Company("FFEID1.IN1"), t.FirstLeaf("FFEID1.IN1") + 1, "\x01"); }},
};
// Damage inside the leaves, and separators above them, which an import
// walks before it writes.
const ItemDamage kLeafDamage[] = {
    {"root separator above the keys of its page",
     [](DamagedCompany& t) { Put(t.Company("FFEID1.IN2"), 512 + 14, "\xFE"); }},
    {"leaf keys out of order",
     [](DamagedCompany& t) {
         const std::string in1 = Bytes(t.Company("FFEID1.IN1"));
         const std::streamoff at = t.SecondLeaf("FFEID1.IN1") + 14;  // entries of 16-byte keys and a pointer
         Put(t.Company("FFEID1.IN1"), at,
             in1.substr(static_cast<std::size_t>(at) + 20, 20) + in1.substr(static_cast<std::size_t>(at), 20));
     }},
    {"leaf chain link broken",
     [](DamagedCompany& t) { Put(t.Company("FFEID1.IN2"), t.SecondLeaf("FFEID1.IN2") + 10, Le(0, 4)); }},
};

// One damage is said once per file it shows in, the first few entries of
// each and how many more, and the summary counts the files with faults.
TEST_F(DamagedCompany, CheckSaysADamageOncePerFileAndCountsTheFilesWithFaults) {
    MakeCompany({"--capacity", "300", "--vat", "7=17", "--vat", "9=24"});
    ImportItems(1, Rows(0, 120));
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    struct Case {
        const char* what;
        void (*damage)(DamagedCompany&);
        std::vector<std::string> says;
        std::size_t mostLines;
    } cases[] = {
        {"data file cut below its records",
         [](DamagedCompany& t) { fs::resize_file(t.Company("FFEID1.DAT"), 2240 * 50); },
         {"FFEID1.DAT: έχει 112000 bytes", "ακόμη σφάλματα στο ίδιο αρχείο", "σφάλματα σε 3 αρχεία (ελέγχθηκαν "},
         40},
        {"record size word 2224",
         [](DamagedCompany& t) { Put(t.Company("FFEID1.DAT"), 10, Le(2224, 2)); },
         {"FFEID1.DAT: μέγεθος εγγραφής 2224, αναμένεται 2240", "1 σφάλμα σε 1 αρχείο (ελέγχθηκαν "},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir());
        fs::copy(pristine, Dir(), fs::copy_options::recursive);
        c.damage(*this);
        const RunResult r = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(r.rc, 1);
        for (const std::string& s : c.says) EXPECT_TRUE(Has(r.err, s)) << s << "\n" << r.err;
        EXPECT_LE(static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n')), c.mostLines) << r.err;
    }
}

TEST_F(DamagedCompany, ImportRefusesAnItemFileTheCheckerCallsDamaged) {
    MakeCompany({"--capacity", "300", "--vat", "7=17", "--vat", "9=24"});
    ImportItems(1, Rows(0, 120));
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    Write("new.csv", "code,description,category,vat\nNEW1,new,1,7\n");
    std::vector<ItemDamage> all(std::begin(kHeaderDamage), std::end(kHeaderDamage));
    all.insert(all.end(), std::begin(kLeafDamage), std::end(kLeafDamage));
    for (const ItemDamage& d : all) {
        for (const Env& env : {Env{}, Env{"TASK=3"}}) {
            SCOPED_TRACE(std::string(d.what) + (env.empty() ? ", exclusive" : ", shared"));
            fs::remove_all(Dir());
            fs::copy(pristine, Dir(), fs::copy_options::recursive);
            d.damage(*this);
            const std::string before = ItemFiles();
            EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 1) << "the checker sees the damage";
            const RunResult r = RunAdmin({"import-items", Dir(), "1", File("new.csv")}, env);
            EXPECT_EQ(r.rc, 1);
            EXPECT_TRUE(Has(r.err, "είναι κατεστραμμένο") && Has(r.err, "vatconv-admin check") &&
                        Has(r.err, "δεν γράφτηκε τίποτα"))
                << r.err;
            EXPECT_EQ(ItemFiles(), before) << "the refused import wrote into the item file";
        }
    }
}

// The export reads the records by number from the data file: one whose
// header is damaged is refused (its records would be read at the wrong
// places), one with a damaged index gives every record as it is.
TEST_F(DamagedCompany, ExportRefusesADamagedDataFileAndReadsPastADamagedIndex) {
    MakeCompany({"--capacity", "300", "--vat", "7=17", "--vat", "9=24"});
    ImportItems(1, Rows(0, 120));
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    for (const ItemDamage& d : kHeaderDamage) {
        const bool dataFile = std::string(d.what).find("index") == std::string::npos &&
                              std::string(d.what).find("leaf") == std::string::npos;
        for (const Env& env : {Env{}, Env{"TASK=3"}}) {
            SCOPED_TRACE(std::string(d.what) + (env.empty() ? ", exclusive" : ", shared"));
            fs::remove_all(Dir());
            fs::copy(pristine, Dir(), fs::copy_options::recursive);
            d.damage(*this);
            const RunResult r = RunAdmin({"export-items", Dir(), "1"}, env);
            if (dataFile) {
                EXPECT_EQ(r.rc, 1);
                EXPECT_EQ(r.out, "") << "no rows from a damaged data file";
                EXPECT_TRUE(Has(r.err, "είναι κατεστραμμένο") && Has(r.err, "vatconv-admin check") &&
                            Has(r.err, "δεν εξήχθη τίποτα"))
                    << r.err;
            } else {
                EXPECT_EQ(r.rc, 0) << r.err;
                EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 121) << "the header and every item";
            }
        }
    }
}

TEST_F(DamagedCompany, ConversionRefusesAnItemFileTheCheckerCallsDamaged) {
    MakeCompany({"--capacity", "300", "--vat", "7=17", "--vat", "9=24"});
    ImportItems(1, Rows(0, 120));
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    for (const ItemDamage& d : kHeaderDamage) {
        SCOPED_TRACE(d.what);
        fs::remove_all(Dir());
        fs::copy(pristine, Dir(), fs::copy_options::recursive);
        d.damage(*this);
        const std::string before = ItemFiles();
        // The file-problem message and the box with the fault (after the
        // record files' own warning about an index); then the login.
        const ProgramRun run = Run(Login(1) + "{Dump}{Enter}{Dump}{Enter}{Dump}{Enter}{Dump}{Esc}");
        EXPECT_EQ(run.rc, 3) << run.err;  // the company could not be worked on
        ASSERT_GE(run.screens.size(), 4u);
        EXPECT_TRUE(run.Shows(kDamagedItems));
        EXPECT_TRUE(run.Shows("vatconv-admin check"));
        EXPECT_TRUE(Has(run.screens[3], "Κλειδί Χρήστη") || Has(run.screens[2], "Κλειδί Χρήστη")) << run.screens[3];
        EXPECT_FALSE(run.Shows("Παλαιός"));
        EXPECT_EQ(ItemFiles(), before);
    }
}

// A shared memory record that cannot be read stops the opening with the
// record's status: its bytes are not taken for the company's, and the
// company after a sound one does not go on with the sound one's record.
TEST_F(DamagedCompany, SharedMemoryRecordThatCannotBeReadIsNeverTakenForOne) {
    MakeItems("A100,one,1,7\nA101,two,1,7\n");
    ASSERT_EQ(RunAdmin({"company", Dir(), "7", "--capacity", "200", "--vat", "7=17", "--vat", "9=24"}).rc, 0);
    ImportItems(7, "X100,other,1,7\n");
    const std::string pristine = File("pristine");
    fs::copy(Dir(), pristine, fs::copy_options::recursive);
    const std::string memory = Dir() + "/DATA/007/FFMEM1.DAT";
    const std::string kGone = "Η εγγραφή Αθρ./Παραμ. Επιχείρησης έχει διαγραφεί";
    struct Case {
        const char* what;
        void (*damage)(const std::string& path);
    } cases[] = {
        {"no record at all: count 0, capacity 0",
         [](const std::string& p) {
             fs::resize_file(p, 7168);
             Put(p, 0, Le(0, 4) + Le(0, 4));
         }},
        {"count 0", [](const std::string& p) { Put(p, 0, Le(0, 4)); }},
        {"record 1 freed",
         [](const std::string& p) {
             Put(p, 12, Le(1, 4) + Le(1, 4));
             Put(p, 7168, std::string(2, '\0') + Le(0, 2) + Le(0xFFFFFFFF, 4));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir());
        fs::copy(pristine, Dir(), fs::copy_options::recursive);
        c.damage(memory);
        const std::string before = Bytes(Dir() + "/DATA/007/FFEID1.DAT");
        // Company 1 converts; company 7, chosen next in the same run, stops
        // at its record.
        const ProgramRun run = Run(Login(1) + Mapping(7, 9) + "N{Enter}{Enter}" + Login(7) + "{Dump}{Enter}" +
                                   Mapping(7, 9) + "N{Enter}{Enter}{Esc}{Esc}");
        EXPECT_EQ(run.rc, 3) << run.err;  // company 7 could not be worked on
        ASSERT_FALSE(run.screens.empty());
        EXPECT_TRUE(Has(run.screens[0], kGone)) << run.screens[0];
        EXPECT_FALSE(run.Shows("(V.9.00)"));
        EXPECT_EQ(Vats(1), (std::vector<std::string>{"9", "9"}));
        EXPECT_EQ(Bytes(Dir() + "/DATA/007/FFEID1.DAT"), before);
    }
}

}  // namespace
}  // namespace vc::admin::test
