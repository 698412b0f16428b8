/*
 * Holds the program's single console device: SetConsole must come before Console, which aborts
 * with a message when there is none, and CloseConsole destroys the device so that HasConsole turns
 * false.
 */
#include "platform/console_device.h"

#include <cstdio>
#include <cstdlib>

namespace vc::platform {

namespace {
std::unique_ptr<ConsoleDevice>& Slot() {
    static std::unique_ptr<ConsoleDevice> device;
    return device;
}
}  // namespace

ConsoleDevice& Console() {
    auto& d = Slot();
    if (!d) {
        std::fputs("vatconv: no console device\n", stderr);
        std::abort();
    }
    return *d;
}

void SetConsole(std::unique_ptr<ConsoleDevice> device) { Slot() = std::move(device); }

bool HasConsole() { return static_cast<bool>(Slot()); }

void CloseConsole() { Slot().reset(); }

}  // namespace vc::platform
