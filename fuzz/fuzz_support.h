// Shared by the fuzz targets that read files from disk: a scratch directory
// of the process under /tmp, whole-file writes, changes to a sound template
// and the catch of the ways a reader may end the program.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "console/message_box.h"
#include "core/environment.h"
#include "core/labels.h"
#include "core/run_error.h"
#include "platform/console_device.h"

namespace vc::fuzz {

// "/tmp/vc_fuzz_<tag>_<pid>/", made on the first call.
inline const std::string& Scratch(const std::string& tag) {
    static const std::string dir = [&] {
        std::string d = "/tmp/vc_fuzz_" + tag + "_" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The same directory as the suite writes it ("\" between the names).
inline std::string SuitePath(const std::string& host) {
    std::string s = host;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Changes to a sound file: triples of a 16-bit position and a byte. A
// position at the end cuts the file to byte/256 of its length.
inline void ApplyChanges(std::string& bytes, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        const std::size_t at = (data[i] | data[i + 1] << 8) % (bytes.size() + 1);
        if (at == bytes.size())
            bytes.resize(data[i + 2] * bytes.size() / 256);
        else
            bytes[at] = static_cast<char>(data[i + 2]);
    }
}

// A workstation of a network installation (TASK 3: shared opens, locks,
// writes through to the disk) or the single-user one; after ResetCore.
inline void UseWorkstation(bool network) {
    if (network)
        ::setenv("TASK", "3", 1);
    else
        ::unsetenv("TASK");
    vc::StartupEnvironment();
}

// Runs a reader; a labelled exit, a run-time error, a fatal stop or the
// program's end, and a key script that ran out, are outcomes the system
// means, not faults.
inline void Expected(const std::function<void()>& reader) {
    try {
        reader();
    } catch (const vc::EJmp&) {
    } catch (const vc::RunTimeError&) {
    } catch (const vc::ProgramExit&) {
    } catch (const vc::platform::ScriptExhausted&) {
    }
}

}  // namespace vc::fuzz
