#include "admin/commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "admin/check.h"
#include "admin/company.h"
#include "admin/demo.h"
#include "admin/forms_dump.h"
#include "admin/install.h"
#include "admin/items.h"
#include "admin/session.h"
#include "admin/share_test.h"
#include "admin/text_args.h"
#include "appfiles/item_record.h"
#include "console/message_box.h"
#include "core/cp737.h"
#include "platform/console_device.h"
#include "shell/company_data.h"
#include "core/run_error.h"

namespace vc::admin {

namespace {

// Positional words and options (each option with its values in order).
struct Parsed {
    std::vector<std::string> words;
    std::multimap<std::string, std::string> options;
    bool help = false;

    std::optional<std::string> One(const std::string& name) const {
        if (options.count(name) > 1) throw AdminError("η επιλογή " + name + " δόθηκε δύο φορές");
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::string> All(const std::string& name) const {
        std::vector<std::string> out;
        const auto [a, b] = options.equal_range(name);
        for (auto it = a; it != b; ++it) out.push_back(it->second);
        return out;
    }
};

struct Command {
    std::string usage;  // after the command name
    std::string what;
    std::vector<std::string> options;  // the options it takes (each with a value)
    std::size_t words;                  // positional words, the last optional when minWords is less
    std::size_t minWords;
    std::function<int(const Parsed&)> run;
    std::vector<std::string> flags;  // options without a value
};

Parsed Parse(const std::vector<std::string>& args, const Command& cmd) {
    Parsed p;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            p.help = true;
        } else if (std::find(cmd.flags.begin(), cmd.flags.end(), a) != cmd.flags.end()) {
            p.options.emplace(a, "");
        } else if (a.rfind("--", 0) == 0) {
            bool known = false;
            for (const auto& o : cmd.options) known = known || o == a;
            if (!known) throw AdminError("άγνωστη επιλογή " + a + " (δείτε " + args[0] + " --help)");
            if (i + 1 >= args.size()) throw AdminError("η επιλογή " + a + " θέλει τιμή");
            p.options.emplace(a, args[++i]);
        } else {
            p.words.push_back(a);
        }
    }
    if (!p.help && (p.words.size() < cmd.minWords || p.words.size() > cmd.words))
        throw AdminError("χρήση: vatconv-admin " + args[0] + " " + cmd.usage);
    return p;
}

int Company(const Parsed& p) {
    return WholeNumber(p.words.at(1), 1, 999, "αριθμός εταιρίας");
}

// The operator key of --key. "--key -" reads it from the first line of
// standard input, so that the key stays out of the list of processes.
std::optional<std::string> KeyArgument(const Parsed& p) {
    auto key = p.One("--key");
    if (key && *key == "-") {
        std::string line;
        if (!std::getline(std::cin, line)) throw AdminError("δεν δόθηκε κλειδί στην είσοδο");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        key = line;
    }
    return key;
}

int RunInit(const Parsed& p) {
    const auto key = KeyArgument(p);
    if (!key) throw AdminError("το init θέλει --key KEY");
    InitInstallation(p.words[0], *key);
    return 0;
}

int RunOperator(const Parsed& p) {
    const auto key = KeyArgument(p);
    if (!key) throw AdminError("το operator θέλει --key KEY");
    SetOperator(p.words[0], WholeNumber(p.words[1], 0, 7, "αριθμός χειριστή"), *key, p.One("--name"));
    return 0;
}

int RunCompany(const Parsed& p) {
    CompanyOptions o;
    const int company = Company(p);
    o.name = p.One("--name") ? CodePageText(*p.One("--name"), shell::company::kNameLength, "όνομα")
                             : "Εταιρία "_cp.str() + std::to_string(company);
    if (const auto c = p.One("--capacity")) o.capacity = WholeNumber(*c, 1, 2000000, "--capacity");
    if (const auto w = p.One("--warehouses")) o.tables.warehouses = WholeNumber(*w, 1, 99, "--warehouses");
    const std::int64_t records = ItemRecordsFor(o.capacity, o.tables.warehouses);
    if (records * static_cast<std::int64_t>(appfiles::kItemRecordSize) > 2147475455LL)
        throw AdminError("--capacity: " + std::to_string(records) + " εγγραφές δεν χωρούν σε ένα αρχείο ειδών");
    for (const std::string& v : p.All("--vat")) {
        std::string rate;
        const int c = NumberedValue(v, 1, 9, "--vat", rate);
        o.tables.vatRates[c] = DecimalNumber(rate, 100, "--vat");
    }
    for (const std::string& v : p.All("--category")) {
        std::string name;
        const int n = NumberedValue(v, 1, 99, "--category", name);
        o.tables.categories[n] = CodePageText(name, appfiles::item::kIndexTextLen, "--category");
    }
    CreateCompany(p.words[0], company, o);
    return 0;
}

int RunShareTest(const Parsed& p) {
    ShareTestOptions o;
    if (const auto n = p.One("--hosts")) o.hosts = WholeNumber(*n, 1, 64, "--hosts");
    if (const auto s = p.One("--seconds")) o.seconds = WholeNumber(*s, 1, 3600, "--seconds");
    if (const auto w = p.One("--wait")) o.waitSeconds = WholeNumber(*w, 1, 3600, "--wait");
    o.buffered = p.One("--buffered").has_value();
    return ShareTest(p.words[0], o);
}

int RunCheck(const Parsed& p) {
    return CheckInstallation(p.words[0], p.words.size() > 1 ? Company(p) : -1);
}

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"init",
         {"DIR --key KEY|-", "νέα εγκατάσταση στον DIR: SYSTEM.UIO, SYS\\ (KVT.APL, KVT.SYS), FORMS\\, DATA\\ (πίνακες, ορισμοί)",
          {"--key"}, 1, 1, RunInit}},
        {"operator",
         {"DIR N --key KEY|- [--name NAME]", "κλειδί (και όνομα) του χειριστή N (0-7)· με - το κλειδί διαβάζεται από την είσοδο", {"--key", "--name"}, 2, 2, RunOperator}},
        {"company",
         {"DIR N [--name NAME] [--capacity ITEMS] [--warehouses W] [--vat C=RATE]... [--category N=NAME]...",
          "εταιρία N με όλα τα αρχεία της τρέχουσας χρήσης (προεπιλογές: 10000 είδη, 1 αποθήκη, ΦΠΑ 1=6.5 2=13 3=23)",
          {"--name", "--capacity", "--warehouses", "--vat", "--category"}, 2, 2, RunCompany}},
        {"import-items",
         {"DIR N FILE", "είδη από CSV (UTF-8) με στήλες code,description,category,vat[,alt_code,wholesale,retail]", {}, 3, 3,
          [](const Parsed& p) { return ImportItems(p.words[0], Company(p), p.words[2]); }}},
        {"export-items",
         {"DIR N", "τα είδη σε CSV: record,warehouse,code,description,category,vat,alt_code,wholesale,retail", {}, 2, 2,
          [](const Parsed& p) { return ExportItems(p.words[0], Company(p)); }}},
        {"check", {"DIR [N]", "έλεγχος όλων των αρχείων και ευρετηρίων της εγκατάστασης ή της εταιρίας N", {}, 2, 1, RunCheck}},
        {"demo", {"DIR", "εγκατάσταση με την εταιρία 1 και 2000 είδη· τυπώνει το κλειδί του χειριστή 0", {}, 1, 1,
                  [](const Parsed& p) { return MakeDemo(p.words[0]); }}},
        {"share-test",
         {"DIR [--hosts N] [--seconds S] [--wait S] [--buffered]",
          "δοκιμή κοινόχρηστου καταλόγου: τρέξτε την ταυτόχρονα σε N υπολογιστές (προεπιλογή 2) για S δευτερόλεπτα "
          "(προεπιλογή 10), που περιμένουν ο ένας τον άλλον έως --wait δευτερόλεπτα (προεπιλογή 120)· κλειδώματα, "
          "παλιές αναγνώσεις, κύκλοι ανά δευτερόλεπτο· --buffered: έλεγχος με την είσοδο/έξοδο των τοπικών δίσκων",
          {"--hosts", "--seconds", "--wait"}, 1, 1, RunShareTest, {"--buffered"}}},
        {"forms-dump", {"FILE.FRM [DIR]", "οι φόρμες ενός αρχείου .FRM ως κείμενο (στον DIR ή στην έξοδο)", {}, 2, 1,
                        [](const Parsed& p) { return DumpForms(p.words[0], p.words.size() > 1 ? p.words[1] : ""); }}},
    };
    return commands;
}

std::string CommandHelp(const std::string& name, const Command& c) {
    return "χρήση: vatconv-admin " + name + " " + c.usage + "\n  " + c.what + "\n";
}

int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const AdminError& e) {
        std::fprintf(stderr, "vatconv-admin: %s\n", e.what());
    } catch (const console::FatalErrorExit& e) {
        std::fprintf(stderr, "vatconv-admin: σοβαρό σφάλμα: %s\n%s", Utf8(e.what()).c_str(), ScreenLines().c_str());
    } catch (const platform::ScriptExhausted&) {
        std::fprintf(stderr, "vatconv-admin: η εργασία σταμάτησε σε ερώτηση ή μήνυμα:\n%s", ScreenLines().c_str());
    } catch (const ProgramExit&) {
        std::fprintf(stderr, "vatconv-admin: η εργασία σταμάτησε:\n%s", ScreenLines().c_str());
    } catch (const RunTimeError& e) {
        std::fprintf(stderr, "vatconv-admin: %s\n%s", e.what(), ScreenLines().c_str());
    }
    return 1;
}

}  // namespace

std::string Usage() {
    std::string s = "χρήση: vatconv-admin ΕΝΤΟΛΗ ... (vatconv-admin ΕΝΤΟΛΗ --help για λεπτομέρειες)\n\n";
    for (const auto& [name, c] : Commands()) s += "  " + name + " " + c.usage + "\n      " + c.what + "\n";
    s += "\nΤο TASK ορίζει τον σταθμό εργασίας όπως στο πρόγραμμα· οι φόρμες αντιγράφονται από το VATCONV_FORMS ή από\n"
         "τον κατάλογο forms δίπλα στο πρόγραμμα.\n";
    return s;
}

int RunCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(Usage().c_str(), args.empty() ? stderr : stdout);
        return args.empty() ? 1 : 0;
    }
    const auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        std::fprintf(stderr, "vatconv-admin: άγνωστη εντολή \"%s\"\n\n%s", args[0].c_str(), Usage().c_str());
        return 1;
    }
    return RunGuarded([&] {
        const Parsed p = Parse(args, it->second);
        if (p.help) {
            std::fputs(CommandHelp(it->first, it->second).c_str(), stdout);
            return 0;
        }
        return it->second.run(p);
    });
}

}  // namespace vc::admin
