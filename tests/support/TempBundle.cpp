/*
 * Points the host's main bundle at a fresh temporary folder and rebuilds the file service for it,
 * then restores the old root, drops the service and deletes the folder on destruction; write and
 * makeOutsideFolder place files in that folder.
 */
#include "tests/support/TempBundle.h"

#include "ember/foundation/files/FileUtils.h"
#include "host/files/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TempBundle::TempBundle() : previousRoot_(host::Bundle::main().root()) {
    char pattern[] = "/tmp/ember-files-XXXXXX";
    // On failure base_ and root_ stay empty, the bundle root is still set to that empty string,
    // and write and makeOutsideFolder return "".
    if (::mkdtemp(pattern)) {
        base_ = pattern;
        root_ = base_ + "/bundle";
        fs::create_directory(root_);
    }
    host::Bundle::main().setRoot(root_);
    // Dropped so that the next getInstance builds a service against the new root.
    ember::FileUtils::destroyInstance();
}

TempBundle::~TempBundle() {
    ember::FileUtils::destroyInstance();
    host::Bundle::main().setRoot(previousRoot_);
    if (!base_.empty()) {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
}

std::string TempBundle::write(const std::string& relative, const std::string& bytes) const {
    if (root_.empty()) return "";
    const fs::path target = path(relative);
    std::error_code ignored;
    fs::create_directories(target.parent_path(), ignored);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? target.string() : "";
}

std::string TempBundle::makeOutsideFolder(const std::string& name) const {
    if (base_.empty()) return "";
    const std::string folder = base_ + "/" + name;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder + "/";
}

ember::FileUtils* TempBundle::files() const {
    return ember::FileUtils::getInstance();
}
