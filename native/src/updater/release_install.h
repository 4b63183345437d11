// Installing a verified release package: the package (a gzip tarball of the whole install
// folder) is unpacked beside the install folder, the current folder moves to "<install>.bak" and
// the new one takes its place. The ".bak" stays until the new version has started once. No
// function throws.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"

namespace kv {

// `package` must already be verified. Refuses a package without `executable` at its top level.
// On any failure the install folder is left as it was.
Expected<Unit, std::string> install_release_package(const std::filesystem::path& package,
                                                    const std::filesystem::path& install_dir,
                                                    const std::string& executable);

// Puts "<install>.bak" back in place (a relaunch into the new version failed); the failed new
// folder is removed.
Expected<Unit, std::string> restore_previous_install(const std::filesystem::path& install_dir);

// Called by a version that has started: the previous folder is no longer needed.
void forget_previous_install(const std::filesystem::path& install_dir);

std::filesystem::path previous_install_path(const std::filesystem::path& install_dir);

}  // namespace kv
