// A fatal stop of the record files ends the program with exit code 1 after
// its box, with nothing more on stderr.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/run_main.h"
#include "platform/headless_console.h"
#include "records/file_create.h"
#include "records/record_ui.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string stderrText;
};

// Runs a second open of an open file (a fatal stop) through RunMain in a
// child, with stderr going to a file.
template <class SetHook>
Outcome FatalStopInChild(const std::string& base, const std::string& errPath, SetHook setHook) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        platform::InstallHeadlessConsole("{Enter}");
        Records().ui = RecordUiDefaults();
        setHook(Records().ui);
        const int code = RunMain(
            [&] {
                UfHandle h = 0;
                UfDescriptor d;
                UfOpen(h, d, records::OpenMode::kExclusive, base, 0);
                UfOpen(h, d, records::OpenMode::kExclusive, base, 0);
                return 0;
            },
            false);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errPath);
    o.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    return o;
}

class FatalStopTest : public RecordsTest {};

TEST_F(FatalStopTest, EndsWithExitCode1AndNoRunTimeErrorLine) {
    CreateDataFile(Path("F"), 40, 10);
    ASSERT_EQ(UfStatus(), kUfOk);
    struct Case {
        const char* what;
        void (*setHook)(RecordUi&);
    } cases[] = {
        {"the fatal box", [](RecordUi&) {}},
        {"a fatal hook that returns", [](RecordUi& ui) { ui.fatal = [](std::string_view, int) {}; }},
    };
    for (const auto& c : cases) {
        const Outcome o = FatalStopInChild(Path("F"), Path("stderr.txt"), c.setHook);
        EXPECT_EQ(o.exitCode, 1) << c.what;
        EXPECT_EQ(o.stderrText.find("Runtime error"), std::string::npos) << c.what << ": " << o.stderrText;
    }
}

}  // namespace
}  // namespace vc::records::testing
