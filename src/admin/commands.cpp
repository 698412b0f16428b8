/*
 * Turns the words of a command line into a call of one administration function and an exit code.
 * RunCommand finds the command in a table, Parse sorts the remaining arguments by what that table
 * entry accepts, and the entry's function converts them to numbers and texts before handing them
 * on. The same table supplies the usage and help texts, so an option is declared there once for
 * parsing and described beside it. Refusals travel as exceptions up to RunGuarded, which prints
 * them and gives exit code 1. Messages are built in UTF-8 and converted to the terminal's encoding
 * when printed.
 */
#include "admin/commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "admin/check.h"
#include "admin/company.h"
#include "admin/convert.h"
#include "admin/demo.h"
#include "admin/forms_dump.h"
#include "admin/install.h"
#include "admin/items.h"
#include "admin/key_input.h"
#include "admin/service_key.h"
#include "admin/session.h"
#include "admin/share_test.h"
#include "admin/text_args.h"
#include "appfiles/item_record.h"
#include "console/message_box.h"
#include "core/cp737.h"
#include "core/run_error.h"
#include "platform/console_device.h"
#include "platform/host_locale.h"
#include "shell/company_data.h"

namespace vc::admin {

namespace {

using platform::Words;

// Positional words and options (each option with its values in order).
struct Parsed {
    // The command's name is not among them: words[0] is the first argument after it, usually DIR.
    std::vector<std::string> words;
    // A multimap keeps equal keys in the order they were inserted, which is how repeated options
    // such as --map reach All() in the order typed.
    std::multimap<std::string, std::string> options;
    std::set<std::string> flags;
    // When this is set Parse has not checked the number of words, so the command must not be run
    // with them.
    bool help = false;

    // For options that make sense once. A repeat is refused here, when the value is fetched, and
    // not in Parse, because Parse does not know which options may be repeated. An option given
    // with an empty value still counts as given.
    std::optional<std::string> One(const std::string& name) const {
        if (options.count(name) > 1)
            throw AdminError(
                Words("η επιλογή " + name + " δόθηκε δύο φορές", "the option " + name + " was given twice"));
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // An option that was not given yields an empty list, so callers can loop over the result
    // without a test.
    std::vector<std::string> All(const std::string& name) const {
        std::vector<std::string> out;
        const auto [a, b] = options.equal_range(name);
        for (auto it = a; it != b; ++it) out.push_back(it->second);
        return out;
    }
};

// The table fills this by position, so the order of the fields matters: a new field belongs at the
// end with a default, or every entry has to change.
struct Command {
    std::string usage;                 // after the command name
    std::string what;                  // in Greek
    std::vector<std::string> options;  // the options it takes (each with a value)
    // An upper and a lower bound: check has 2 and 1, which admits "DIR" and "DIR N" but neither an
    // empty line nor a third word.
    std::size_t words;                 // positional words, the last optional when minWords is less
    std::size_t minWords;
    // Runs after Parse has enforced the bounds above, so it may index words up to minWords - 1
    // freely; later ones need a size test. Its result becomes the exit code.
    std::function<int(const Parsed&)> run;
    std::vector<std::string> flags = {};  // the options it takes without a value
    std::string whatEnglish = {};         // what, in English (none: the Greek)

    // Greek is the fallback: it is used when messages are in Greek and also when an entry has no
    // English text.
    const std::string& What() const { return whatEnglish.empty() || platform::MessagesInGreek() ? what : whatEnglish; }
};

// Sorts the arguments into flags, options with values and positional words, and throws AdminError
// for what the command does not take. Counting starts at 1 because args[0] is the command's name,
// which the messages quote.
Parsed Parse(const std::vector<std::string>& args, const Command& cmd) {
    Parsed p;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            p.help = true;
        } else if (std::find(cmd.flags.begin(), cmd.flags.end(), a) != cmd.flags.end()) {
            // Being a set, it takes a repeated flag without complaint, unlike a repeated option
            // read through One().
            p.flags.insert(a);
        } else if (a.rfind("--", 0) == 0) {
            // Whatever starts with two dashes must be a known option. A single dash does not
            // qualify, so a lone "-" outside an option's value becomes a positional word.
            bool known = false;
            for (const auto& o : cmd.options) known = known || o == a;
            if (!known)
                throw AdminError(Words("άγνωστη επιλογή " + a + " (δείτε vatconv-admin " + args[0] + " --help)",
                                       "unknown option " + a + " (see vatconv-admin " + args[0] + " --help)"));
            if (i + 1 >= args.size())
                throw AdminError(Words("η επιλογή " + a + " θέλει τιμή", "the option " + a + " needs a value"));
            // The next argument is taken as the value whatever it looks like, and skipped by the
            // increment. This is what lets "--key -" work, and it also means that "--name --help"
            // sets the name to "--help".
            p.options.emplace(a, args[++i]);
        } else {
            p.words.push_back(a);
        }
    }
    // A request for help waives the count, so "convert --help" works without DIR. An unknown
    // option is still refused, since that test comes earlier.
    if (!p.help && (p.words.size() < cmd.minWords || p.words.size() > cmd.words))
        throw AdminError(Words("χρήση: ", "usage: ") + "vatconv-admin " + args[0] + " " + cmd.usage);
    return p;
}

// The company number is the second word of every command that uses this, after DIR. The bounds are
// 1 and 999.
int Company(const Parsed& p) { return WholeNumber(p.words.at(1), 1, 999, Words("αριθμός εταιρίας", "company number")); }

int RunInit(const Parsed& p) {
    InitInstallation(p.words[0], KeyFromOption(p.One("--key"), "init"), p.One("--group"));
    return 0;
}

int RunOperator(const Parsed& p) {
    // The number is converted before KeyFromOption is called, so a wrong operator number is
    // refused before the key is dealt with.
    const int n = WholeNumber(p.words[1], 0, 7, Words("αριθμός χειριστή", "operator number"));
    SetOperator(p.words[0], n, KeyFromOption(p.One("--key"), "operator"), p.One("--name"));
    return 0;
}

// One command both lists and changes: without N the request keeps its default key number, and with
// N it names the key to set or remove. The --key option is passed on as given, so
// ServiceKeyCommand decides whether a key has to be obtained.
int RunServiceKey(const Parsed& p) {
    ServiceKeyRequest r;
    if (p.words.size() > 1)
        r.key = WholeNumber(p.words[1], 1, 3, Words("αριθμός κλειδιού υπηρεσίας", "service key number"));
    if (const auto s = p.One("--set")) r.set = WholeNumber(*s, 1, 2, "--set");
    r.keyOption = p.One("--key");
    r.remove = p.flags.count("--remove") > 0;
    return ServiceKeyCommand(p.words[0], r);
}

// Converts and checks every option before CreateCompany is called, so a wrong value in the last
// --category stops the command before that call. Options left out keep the values CompanyOptions
// starts with.
int RunCompany(const Parsed& p) {
    CompanyOptions o;
    const int company = Company(p);
    // Both branches give code page text: a given name is converted with its length limit, the
    // default comes from a _cp literal. Company 7 without --name gets "Εταιρία 7".
    o.name = p.One("--name") ? CodePageText(*p.One("--name"), shell::company::kNameLength, Words("όνομα", "name"))
                             : "Εταιρία "_cp.str() + std::to_string(company);
    if (const auto c = p.One("--capacity")) o.capacity = WholeNumber(*c, 1, 2000000, "--capacity");
    if (const auto w = p.One("--warehouses")) o.tables.warehouses = WholeNumber(*w, 1, 99, "--warehouses");
    // The number of records depends on the warehouses as well as the items, so a capacity within
    // its own range can still be too large for the file.
    const std::int64_t records = ItemRecordsFor(o.capacity, o.tables.warehouses);
    constexpr std::int64_t kMostBytes = 2147475455LL;  // what a record file may hold
    // The product is taken in 64 bits because the limit lies just below 2^31 and a larger product
    // would not fit in a 32-bit int.
    if (records * static_cast<std::int64_t>(appfiles::kItemRecordSize) > kMostBytes) {
        // The largest capacity to suggest: whole records that fit, divided by the records one item
        // needs, both rounded down. If 1000 records fitted and an item took 3, the answer would be
        // 333.
        const std::int64_t most =
            kMostBytes / static_cast<std::int64_t>(appfiles::kItemRecordSize) / ItemRecordsFor(1, o.tables.warehouses);
        throw AdminError(
            "--capacity: " + std::to_string(records) +
            Words(" εγγραφές δεν χωρούν σε ένα αρχείο ειδών· το πολύ ",
                  " records do not fit in one item file; at most ") +
            std::to_string(most) + Words(" είδη με ", " items with ") + std::to_string(o.tables.warehouses) +
            (o.tables.warehouses == 1 ? Words(" αποθήκη", " warehouse") : Words(" αποθήκες", " warehouses")));
    }
    // "--vat 1=6.5" splits into category 1 and the text "6.5", which is then read as a decimal
    // number. Categories not mentioned keep their rate, and a category given twice ends with the
    // later one.
    for (const std::string& v : p.All("--vat")) {
        std::string rate;
        const int c = NumberedValue(v, 1, 9, "--vat", rate);
        o.tables.vatRates[c] = DecimalNumber(rate, 100, "--vat");
    }
    // Works like --vat, with numbers 1 to 99 and a name held to the length of the index text.
    for (const std::string& v : p.All("--category")) {
        std::string name;
        const int n = NumberedValue(v, 1, 99, "--category", name);
        o.tables.categories[n] = CodePageText(name, appfiles::item::kIndexTextLen, "--category");
    }
    CreateCompany(p.words[0], company, o);
    return 0;
}

// N or "all" (-1).
int CompanyOrAll(const Parsed& p) { return p.words.at(1) == "all" ? -1 : Company(p); }

// Gathers the texts without interpreting them; a missing option becomes "", so ConvertCompanies
// cannot tell it from one given empty. The mappings go over together in the order typed, to be
// applied in one request.
int RunConvert(const Parsed& p) {
    ConvertRequest r;
    r.maps = p.All("--map");
    r.from = p.One("--from").value_or("");
    r.to = p.One("--to").value_or("");
    r.mask = p.One("--mask").value_or("");
    r.categories = p.One("--categories").value_or("");
    r.dryRun = p.flags.count("--dry-run") > 0;
    return ConvertCompanies(p.words[0], CompanyOrAll(p), r);
}

// The journal is the optional third word; "" stands for none named, which the help describes as
// the last one.
int RunUndo(const Parsed& p) { return UndoConversion(p.words[0], Company(p), p.words.size() > 2 ? p.words[2] : ""); }

// The optional third word works as in undo, but here "" asks for the list of conversions instead
// of the last one.
int RunJournal(const Parsed& p) {
    return ListJournals(p.words[0], Company(p), p.words.size() > 2 ? p.words[2] : "", p.flags.count("--csv") > 0);
}

// Options left out keep the defaults of ShareTestOptions; the bounds here keep a run and its
// waiting time to an hour each.
int RunShareTest(const Parsed& p) {
    ShareTestOptions o;
    if (const auto n = p.One("--hosts")) o.hosts = WholeNumber(*n, 1, 64, "--hosts");
    if (const auto s = p.One("--seconds")) o.seconds = WholeNumber(*s, 1, 3600, "--seconds");
    if (const auto w = p.One("--wait")) o.waitSeconds = WholeNumber(*w, 1, 3600, "--wait");
    o.buffered = p.flags.count("--buffered") > 0;
    return ShareTest(p.words[0], o);
}

// With DIR alone the company is -1, which CheckInstallation takes as the installation and every
// company.
int RunCheck(const Parsed& p) { return CheckInstallation(p.words[0], p.words.size() > 1 ? Company(p) : -1); }

// Built on the first call and kept for the life of the program, so references and iterators into
// it stay valid. The map sorts by name, and Usage lists the commands in that order. An option must
// appear in the entry's options or flags list as well as in its usage text, or Parse refuses it.
const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"init",
         {"DIR [--key -] [--group G]",
          "νέα εγκατάσταση στον DIR: SYSTEM.UIO, SYS\\ (KVT.APL, KVT.SYS), FORMS\\, DATA\\ (πίνακες, ορισμοί)· με "
          "--group "
          "ανήκει στην ομάδα G (κατάλογοι 2770, αρχεία 0660)· το κλειδί του χειριστή 0 ερωτάται χωρίς ηχώ, ή με --key "
          "- "
          "διαβάζεται από την είσοδο",
          {"--key", "--group"},
          1,
          1,
          RunInit,
          {},
          "a new installation in DIR: SYSTEM.UIO, SYS\\ (KVT.APL, KVT.SYS), FORMS\\, DATA\\ (tables, definitions); "
          "with "
          "--group it belongs to the group G (directories 2770, files 0660); the key of operator 0 is asked without "
          "echo, or read from standard input with --key -"}},
        {"operator",
         {"DIR N [--key -] [--name NAME]",
          "κλειδί (και όνομα) του χειριστή N (0-7)· το κλειδί ερωτάται χωρίς ηχώ, ή με --key - διαβάζεται από την "
          "είσοδο",
          {"--key", "--name"},
          2,
          2,
          RunOperator,
          {},
          "key (and name) of operator N (0-7); the key is asked without echo, or read from standard input with --key "
          "-"}},
        {"service-key",
         {"DIR [N [--set S] [--key -] [--remove]]",
          "κλειδιά υπηρεσίας (χειριστές -1 έως -3) στο αρχείο του διαχειριστή SYS\\SERVICE.KEY, ως hash: χωρίς N "
          "δείχνει ποια υπάρχουν· με N ορίζει (ή με --remove αφαιρεί) το κλειδί N του συνόλου S (1-2, προεπιλογή "
          "όποιο ορίζει το KVT.SYS)· μόνο ο root ή ο κάτοχος της εγκατάστασης",
          {"--set", "--key"},
          2,
          1,
          RunServiceKey,
          {"--remove"},
          "service keys (operators -1 to -3) in the administrator's file SYS\\SERVICE.KEY, as hashes: without N shows "
          "which are set; with N sets (or with --remove removes) key N of set S (1-2, by default the one KVT.SYS "
          "names); "
          "root or the installation's owner only"}},
        {"company",
         {"DIR N [--name NAME] [--capacity ITEMS] [--warehouses W] [--vat C=RATE]... [--category N=NAME]...",
          "εταιρία N με όλα τα αρχεία της τρέχουσας χρήσης (προεπιλογές: 10000 είδη, 1 αποθήκη, ΦΠΑ 1=6.5 2=13 3=23)",
          {"--name", "--capacity", "--warehouses", "--vat", "--category"},
          2,
          2,
          RunCompany,
          {},
          "company N with every file of the current year (defaults: 10000 items, 1 warehouse, VAT 1=6.5 2=13 3=23)"}},
        {"import-items",
         {"DIR N FILE",
          "είδη από CSV (UTF-8) με στήλες code,description,category,vat[,alt_code,wholesale,retail]",
          {},
          3,
          3,
          [](const Parsed& p) { return ImportItems(p.words[0], Company(p), p.words[2]); },
          {},
          "items from a CSV file (UTF-8) with the columns code,description,category,vat[,alt_code,wholesale,retail]"}},
        {"export-items",
         {"DIR N",
          "τα είδη σε CSV: record,warehouse,code,description,category,vat,alt_code,wholesale,retail",
          {},
          2,
          2,
          [](const Parsed& p) { return ExportItems(p.words[0], Company(p)); },
          {},
          "the items as CSV: record,warehouse,code,description,category,vat,alt_code,wholesale,retail"}},
        {"check",
         {"DIR [N]",
          "έλεγχος όλων των αρχείων και ευρετηρίων της εγκατάστασης ή της εταιρίας N· χωρίς TASK θέλει τα "
          "αρχεία μόνο για τον εαυτό του, με TASK ελέγχει δίπλα στους άλλους σταθμούς· έξοδος 1 όταν βρει "
          "σφάλμα ή δεν μπόρεσε να ελέγξει κάποιο αρχείο",
          {},
          2,
          1,
          RunCheck,
          {},
          "checks every file and index of the installation or of company N; without TASK it wants the files "
          "to itself, with TASK it checks beside the other workstations; exit code 1 when it finds a fault "
          "or could not check a file"}},
        {"convert",
         {"DIR N|all --map OLD=NEW... [--from CODE] [--to CODE] [--mask MASK] [--categories SET] [--dry-run]",
          "η μετατροπή κατηγοριών ΦΠΑ χωρίς οθόνες, για την εταιρία N ή για όλες: η ίδια επιλογή και το ίδιο πέρασμα "
          "με το πρόγραμμα, με τα αρχεία της εταιρίας μόνο για τον εαυτό της, ημερολόγιο και καταχώριση στο ημερολόγιο "
          "συμβάντων· πολλά --map σε ένα πέρασμα (κάθε παλαιά κατηγορία μία φορά· κάθε είδος αλλάζει μία φορά, κατά "
          "την κατηγορία που είχε)· --mask: τα γράμματα πάνω στα * της μάσκας· --categories προεπιλογή 1-99· "
          "--dry-run μετρά και δεν γράφει τίποτα. Έξοδος: 0 όλα έγιναν· 1 λάθος εντολή· αλλιώς άθροισμα των 2 (εταιρία "
          "σε χρήση από άλλο σταθμό, παραλείφθηκε), 4 (εταιρία που δεν δουλεύτηκε), 8 (πέρασμα που σταμάτησε στη μέση)",
          {"--map", "--from", "--to", "--mask", "--categories"},
          2,
          2,
          RunConvert,
          {"--dry-run"},
          "the VAT category conversion without the screens, for company N or for all: the same selection and pass as "
          "the program, with the company's files held alone, a journal and an event-log entry; several --map in one "
          "pass (each old category once; each item changes once, by the category it had); --mask: the letters over "
          "the mask's *; --categories by default 1-99; --dry-run counts and writes nothing. Exit code: 0 all done; 1 "
          "bad command; else the sum of 2 (a company in use by another workstation, skipped), 4 (a company that "
          "could not be worked on), 8 (a pass that stopped part-way)"}},
        {"undo",
         {"DIR N [JOURNAL]",
          "αναίρεση μιας μετατροπής από το ημερολόγιό της (προεπιλογή το τελευταίο· αριθμός ή όνομα αρχείου): κάθε "
          "εγγραφή που έχει ακόμη τη νέα κατηγορία και τον ίδιο κωδικό παίρνει πίσω την παλαιά· όσες άλλαξαν από τότε "
          "μένουν και αναφέρονται· η αναίρεση γράφει δικό της ημερολόγιο. Έξοδος όπως στο convert, και 16 όταν έμειναν "
          "εγγραφές",
          {},
          3,
          2,
          RunUndo,
          {},
          "undoes a conversion from its journal (by default the last; a number or a file name): every record that "
          "still holds the new category and the same code gets the old one back; records changed since are left and "
          "listed; the undo keeps a journal of its own. Exit codes as for convert, and 16 when records were left"}},
        {"journal",
         {"DIR N [JOURNAL] [--csv]",
          "οι μετατροπές της εταιρίας N (πότε, ποιος, αντιστοίχιση, πόσα είδη), ή οι αλλαγές μιας, ως πίνακας ή CSV "
          "(RFC 4180)",
          {},
          3,
          2,
          RunJournal,
          {"--csv"},
          "the conversions of company N (when, who, mapping, how many items), or the changes of one, as a table or "
          "CSV (RFC 4180)"}},
        {"demo",
         {"DIR",
          "εγκατάσταση με την εταιρία 1 και 2000 είδη· τυπώνει το κλειδί του χειριστή 0 και το γράφει "
          "στο DIR/DEMO-KEY.TXT (μόνο για τον κάτοχο)",
          {},
          1,
          1,
          [](const Parsed& p) { return MakeDemo(p.words[0]); },
          {},
          "an installation with company 1 and 2000 items; prints the key of operator 0 and writes it to "
          "DIR/DEMO-KEY.TXT (for its owner only)"}},
        {"share-test",
         {"DIR [--hosts N] [--seconds S] [--wait S] [--buffered]",
          "δοκιμή κοινόχρηστου καταλόγου: τρέξτε την ταυτόχρονα σε N υπολογιστές (προεπιλογή 2) για S δευτερόλεπτα "
          "(προεπιλογή 10), που περιμένουν ο ένας τον άλλον έως --wait δευτερόλεπτα (προεπιλογή 120)· κλειδώματα, "
          "παλιές αναγνώσεις, κύκλοι ανά δευτερόλεπτο· --buffered: έλεγχος με την είσοδο/έξοδο των τοπικών δίσκων",
          {"--hosts", "--seconds", "--wait"},
          1,
          1,
          RunShareTest,
          {"--buffered"},
          "a test of a shared directory: run it at once on N hosts (default 2) for S seconds (default 10), waiting "
          "for each other up to --wait seconds (default 120); locks, stale reads, round trips per second; "
          "--buffered: the control run with the local disks' I/O"}},
        {"forms-dump",
         {"FILE.FRM [DIR]",
          "οι φόρμες ενός αρχείου .FRM ως κείμενο (στον DIR ή στην έξοδο)",
          {},
          2,
          1,
          [](const Parsed& p) { return DumpForms(p.words[0], p.words.size() > 1 ? p.words[1] : ""); },
          {},
          "the forms of a .FRM file as text (into DIR, or on standard output)"}},
    };
    return commands;
}

// The one-command form of what Usage prints for the whole table, built from the same fields.
std::string CommandHelp(const std::string& name, const Command& c) {
    return Words("χρήση: ", "usage: ") + "vatconv-admin " + name + " " + c.usage + "\n  " + c.What() + "\n";
}

// Words for the user, in the terminal's encoding.
void Say(std::FILE* to, const std::string& utf8) { std::fputs(platform::LocaleText(utf8).c_str(), to); }

// Runs the body and passes its exit code through; the exceptions named here become a message on
// standard error and code 1. Other types go on to the caller.
int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const AdminError& e) {
        // A refused request explains itself in its message, so unlike the cases below it adds no
        // screen lines.
        Say(stderr, "vatconv-admin: " + std::string(e.what()) + "\n");
    } catch (const console::FatalErrorExit& e) {
        // The text goes through Utf8 because Say expects UTF-8. ScreenLines adds what the console
        // held, which may name the file or step concerned.
        Say(stderr,
            "vatconv-admin: " + Words("σοβαρό σφάλμα", "fatal error") + ": " + Utf8(e.what()) + "\n" + ScreenLines());
    } catch (const platform::ScriptExhausted&) {
        // The shared program code asked for input that the command had not supplied; the screen
        // lines show the question or message it stopped at.
        Say(stderr,
            "vatconv-admin: " +
                Words("η εργασία σταμάτησε σε ερώτηση ή μήνυμα", "the work stopped at a question or a message") +
                ":\n" + ScreenLines());
    } catch (const ProgramExit&) {
        Say(stderr, "vatconv-admin: " + Words("η εργασία σταμάτησε", "the work stopped") + ":\n" + ScreenLines());
    } catch (const RunTimeError& e) {
        Say(stderr, "vatconv-admin: " + std::string(e.what()) + "\n" + ScreenLines());
    }
    // Reached after one of the handlers above, since the body's own result is returned inside the
    // try.
    return 1;
}

}  // namespace

// Returns UTF-8 text not yet converted for the terminal; callers print it through Say.
std::string Usage() {
    std::string s = Words("χρήση: vatconv-admin ΕΝΤΟΛΗ ... (vatconv-admin ΕΝΤΟΛΗ --help για λεπτομέρειες)\n\n",
                          "usage: vatconv-admin COMMAND ... (vatconv-admin COMMAND --help for details)\n\n");
    for (const auto& [name, c] : Commands()) s += "  " + name + " " + c.usage + "\n      " + c.What() + "\n";
    s += Words(
        "\nΤο TASK ορίζει τον σταθμό εργασίας όπως στο πρόγραμμα· οι φόρμες αντιγράφονται από το VATCONV_FORMS,\n"
        "αλλιώς από τον κατάλογο forms δίπλα στο πρόγραμμα ή από το ../share/vatconv/forms της εγκατάστασής του.\n"
        "Κωδικός εξόδου 0 όταν έγινε ό,τι ζητήθηκε, 1 με μήνυμα αλλιώς (convert και undo λένε και γιατί:\n"
        "δείτε vatconv-admin convert --help). Σελίδα οδηγιών: man vatconv-admin.\n",
        "\nTASK sets the workstation as in the program; the forms are copied from VATCONV_FORMS, else from the\n"
        "forms directory beside the program or from ../share/vatconv/forms of where it is installed.\n"
        "Exit code 0 when everything asked was done, 1 with a message otherwise (convert and undo also say\n"
        "why: see vatconv-admin convert --help). Manual: man vatconv-admin.\n");
    return s;
}

// Help and an unknown command are settled before anything is parsed; the rest runs under
// RunGuarded.
int RunCommand(const std::vector<std::string>& args) {
    // The same text serves two cases: asked for, it goes to standard output with code 0; for an
    // empty command line it is an error, on standard error with code 1.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        Say(args.empty() ? stderr : stdout, Usage());
        return args.empty() ? 1 : 0;
    }
    const auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        Say(stderr,
            "vatconv-admin: " + Words("άγνωστη εντολή", "unknown command") + " \"" + args[0] + "\"\n\n" + Usage());
        return 1;
    }
    // Parse is called inside the guard so that its AdminError is reported like one from the
    // command itself. Capturing by reference is sound because the body runs before RunGuarded
    // returns.
    return RunGuarded([&] {
        const Parsed p = Parse(args, it->second);
        // Must come before run, because with --help the words may be fewer than the command's
        // function indexes.
        if (p.help) {
            Say(stdout, CommandHelp(it->first, it->second));
            return 0;
        }
        // The code is passed on unchanged: by its help text, 10 from convert is 2 + 8, a company
        // skipped as in use and a pass that stopped part-way.
        return it->second.run(p);
    });
}

}  // namespace vc::admin
