/*
 * Appends one line to the log, opening and closing the file within the call, so nothing stays
 * buffered between calls.
 */
#include "core/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vc {

void DebugOutput(std::string_view text) {
    const char* file = std::getenv("VATCONV_DEBUG_LOG");
    if (!file || !*file) return;
    if (FILE* f = std::fopen(file, "ab")) {
        std::string line(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

}  // namespace vc
