// `service-key DIR [N] [--set S] [--key KEY|-] [--remove]`: the maker's
// service keys of an installation, in the file that only its administrator
// writes (shell/service_keys.h): without N the keys that are set are
// listed; with N key N (service operator -N) of set S is set, or removed.
#pragma once

#include <optional>
#include <string>

#include "platform/file_modes.h"

namespace vc::admin {

struct ServiceKeyRequest {
    std::optional<int> key;                // 1 to 3; none: list
    std::optional<int> set;                // 1 or 2; none: the set the installation record chooses
    std::optional<std::string> keyOption;  // the --key value
    bool remove = false;
};

// Why the programs refuse a service key file, for the administrator.
std::string ServiceKeyFileRefusal(platform::AdminFile verdict, unsigned owner);

// Gives the exit code.
int ServiceKeyCommand(const std::string& dir, const ServiceKeyRequest& request);

}  // namespace vc::admin
