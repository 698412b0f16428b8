// Key scripts of any bytes: reading one (from memory or from its file) ends
// with its items or an error naming a place inside the text, and the
// headless console that plays it (on a clock of its own, so that pauses
// cost nothing) hands out every key once, in order, never a crash, a leak
// or a hang. Half the inputs play through the console's key reading (the
// key tables of the system record, the mouse, the pushed keys) instead of
// the device.
// The first byte: bit 0 the file instead of memory, bit 1 the console's
// reading, bits 2-7 the timeouts of the device reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/state.h"
#include "core/core_state.h"
#include "fuzz_support.h"
#include "platform/console_device.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"

namespace {

using namespace vc;
using namespace vc::platform;

std::int64_t clockMs = 0;

DeviceClock FakeClock() {
    DeviceClock c;
    c.nowMs = [] { return clockMs; };
    c.sleepMs = [](int ms) { clockMs += ms; };
    return c;
}

std::vector<KeyEvent> Keys(const std::vector<ScriptItem>& items) {
    std::vector<KeyEvent> keys;
    for (const ScriptItem& it : items)
        if (it.kind == ScriptItem::Kind::Key) keys.push_back(it.key);
    return keys;
}

bool Same(const KeyEvent& a, const KeyEvent& b) {
    return a.keyDown == b.keyDown && a.virtualKey == b.virtualKey && a.scanCode == b.scanCode && a.ch == b.ch &&
           a.controlState == b.controlState;
}

// Every key the device gives, with a timeout of -1, 0 or 25 ms by turns:
// the script's keys, each once and in order.
void PlayOnDevice(HeadlessConsole& dev, const std::vector<KeyEvent>& keys, std::uint8_t timeouts) {
    std::size_t given = 0;
    for (int round = 0; round < 4 * static_cast<int>(keys.size()) + 8; ++round) {
        (void)dev.PendingEvents();
        const int pick = (timeouts >> ((round % 3) * 2)) & 3;
        const int timeout = pick == 0 ? 0 : pick == 1 ? 25 : -1;
        InputEvent ev;
        try {
            if (dev.ReadEvent(ev, timeout) && (given >= keys.size() || !Same(ev.key, keys[given++]))) std::abort();
        } catch (const ScriptExhausted&) {
            break;
        }
        clockMs += 3;
    }
}

void PlayOnConsole(std::size_t keys) {
    fuzz::Expected([keys] {
        for (std::size_t i = 0; i <= keys; ++i) {
            (void)console::KeyPressed();
            (void)console::ReadKey();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<ScriptItem> items;
    try {
        if (data[0] & 1) {
            const std::string path = fuzz::Scratch("key_script") + "keys.txt";
            fuzz::WriteAll(path, text);
            items = LoadKeyScript(path);
        } else {
            items = ParseKeyScript(text);
        }
    } catch (const KeyScriptError& e) {
        if (e.line() < 1 || e.column() < 1) std::abort();  // the text was there to be read
        return 0;
    }
    const std::vector<KeyEvent> keys = Keys(items);
    clockMs = 0;
    ResetCore();
    ResetPlatform();
    console::ResetConsoleState();
    auto device = std::make_unique<HeadlessConsole>(std::move(items), DumpSink(), FakeClock());
    HeadlessConsole& dev = *device;
    SetConsole(std::move(device));
    if (data[0] & 2)
        PlayOnConsole(keys.size());
    else
        PlayOnDevice(dev, keys, data[0] >> 2);
    console::ResetConsoleState();
    return 0;
}
