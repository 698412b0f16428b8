// A new installation and its operators.
#pragma once

#include <optional>
#include <string>

namespace vc::admin {

// The directory of the compiled forms files: the setting VATCONV_FORMS when
// given, else "forms" next to this program (where the build puts them),
// else the forms directory of the installation the program belongs to
// (../share/vatconv/forms from its bin directory).
std::string FormsSource();

// `init DIR --key KEY [--group G]`: SYSTEM.UIO with the built-in values and
// the installation's directories, the registry, the installation record
// with operator 0's key, the forms files, the master tables file and empty
// definition files. key is UTF-8. With a group the installation belongs to
// it (install_group.h); without one the installation record is still
// closed to others.
void InitInstallation(const std::string& dir, const std::string& key,
                      const std::optional<std::string>& group = std::nullopt);

// `operator DIR N --key KEY [--name NAME]`: operator n's key and, when
// given, name.
void SetOperator(const std::string& dir, int n, const std::string& key, const std::optional<std::string>& name);

}  // namespace vc::admin
