#include <cstdio>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "core/environment.h"
#include "core/run_main.h"
#include "platform/host_locale.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The workstation environment is read as the program reads it; a TASK
    // the program refuses (run-time error 240) is refused here with words.
    if (vc::GetEnvNumber("TASK") > 99) {
        std::fputs(
            vc::platform::LocaleText(vc::platform::Words("vatconv-admin: το TASK ορίζει σταθμό εργασίας από 0 έως 99\n",
                                                         "vatconv-admin: TASK names a workstation from 0 to 99\n"))
                .c_str(),
            stderr);
        return 1;
    }
    // The command's own code: 0, 1, or the sum of the outcomes convert and
    // undo report (admin/convert.h).
    return vc::RunMain([&] { return vc::admin::RunCommand(args); });
}
