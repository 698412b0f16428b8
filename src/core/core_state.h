// The core's program-wide values in one place, with the reset that tests
// call so that each starts from the state of a fresh program.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vc {

struct BlockHeader;

struct CoreState {
    // Tracked blocks.
    BlockHeader* newestBlock = nullptr;
    std::vector<BlockHeader*> marks;
    std::unordered_set<const BlockHeader*> liveBlocks;

    // Workstation environment (values before start-up).
    std::int16_t workstationNumber = 0;
    bool multiUser = false;
    std::int16_t dateChangeRule = 3;
    std::uint8_t barcodePrefix = 7;
    std::uint16_t sharedOpenMode = 0x40;
    std::uint16_t exclusiveOpenMode = 0x10;
    std::uint8_t defaultFileMode = 0x42;

    // Ways out.
    std::vector<std::pair<int, std::function<void()>>> exitHooks;
    int nextExitHookId = 1;
    std::function<void(std::string_view)> unhandledMessageHook;
};

CoreState& Core();
// Frees every tracked block and sets every value back to its start value.
// The environment is not read again (StartupEnvironment does that).
void ResetCore();

}  // namespace vc
