#include <string>
#include <vector>

#include "admin/commands.h"
#include "core/run_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vc::RunMain([&] { return vc::admin::RunCommand(args); });
}
