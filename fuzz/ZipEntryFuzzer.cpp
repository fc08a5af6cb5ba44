// libFuzzer entry: zip archives read through the file service. The bytes go
// to a file (the service reads archives by path) and an entry the directory
// names is read.
#include "ember/foundation/files/FileUtils.h"

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// In memory-backed /dev/shm where there is one: rewriting a file on a disk
// file system can wait for the disk at every close.
std::string archivePath() {
    const char* folder = std::getenv("TMPDIR");
    std::string base = folder && *folder ? folder : "/tmp";
    if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    return base + "/ember-fuzz-zip-" + std::to_string(getpid()) + ".zip";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        std::string made = archivePath();
        std::atexit([] { std::remove(archivePath().c_str()); });
        return made;
    }();
    std::remove(path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return 0;

    // One of the first three entries the directory names (the input's size
    // picks which), else a name that is not there. Each read opens the
    // archive anew, so one read per input keeps the runs fast.
    std::vector<std::string> names;
    if (unzFile archive = unzOpen(path.c_str())) {
        int looked = 0;
        for (int status = unzGoToFirstFile(archive); status == UNZ_OK && ++looked <= 3;
             status = unzGoToNextFile(archive)) {
            unz_file_info info{};
            char name[256];
            if (unzGetCurrentFileInfo(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) == UNZ_OK)
                names.push_back(name);
        }
        unzClose(archive);
    }
    const std::string name = names.empty() ? "missing.txt" : names[size % names.size()];

    ssize_t length = -1;
    unsigned char* bytes = ember::FileUtils::getInstance()->getFileDataFromZip(path, name, &length);
    if (!bytes && length != 0) __builtin_trap();
    if (bytes && length > 0) {
        volatile unsigned char last = bytes[length - 1];
        static_cast<void>(last);
    }
    std::free(bytes);
    return 0;
}
