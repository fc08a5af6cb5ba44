/*
 * Checks how FileUtils reads file contents: as text, as Data and as a raw malloc'd block, and
 * single entries out of zip archives. Files come from a temporary bundle. A fixture subclass
 * builds a zip with minizip's writer, including entries whose stored sizes and checksums are
 * false. A helper reads each entry, frees the block and reports null results. The tests cover
 * empty and missing input, files whose reported size is wrong, pipes and folders, write modes, and
 * allocation bounds for oversized claims.
 */
#include "ember/foundation/files/FileUtils.h"

#include "ember/foundation/base/Data.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempBundle.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

using ember::Data;
using ember::FileUtils;

namespace {

class FileUtilsReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(bundle_.root().empty()); }

    FileUtils* files() { return bundle_.files(); }

    TempBundle bundle_;
};

TEST_F(FileUtilsReadTest, TextStopsAtTheFirstZeroByteDataKeepsEverything) {
    const std::string bytes("hello\0world", 11);
    bundle_.write("Level_1/note.txt", bytes);
    files()->addSearchPath("Level_1");

    // getStringFromFile stops at the zero byte at offset 5, while Data and getFileData keep all 11
    // bytes.
    EXPECT_EQ(files()->getStringFromFile("note.txt"), "hello");
    const Data data = files()->getDataFromFile("note.txt");
    ASSERT_EQ(data.getSize(), 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getBytes()), 11), bytes);

    ssize_t size = -1;
    unsigned char* block = files()->getFileData("note.txt", "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(std::memcmp(block, bytes.data(), 11), 0);
    // getFileData hands over a block that the caller frees with free().
    std::free(block);
}

TEST_F(FileUtilsReadTest, NothingToReadGivesEmptyResults) {
    bundle_.write("empty.txt", "");
    const std::string folder = bundle_.makeOutsideFolder("folder");
    struct Case {
        const char* what;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"empty name", ""},          {"missing file", "missing.txt"},
        {"empty file", "empty.txt"}, {"missing absolute file", "/no/such/file.txt"},
        {"a folder", folder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files()->getStringFromFile(c.name), "") << c.what;
        // Every case gives an empty string and a null Data, including the file of zero bytes.
        EXPECT_TRUE(files()->getDataFromFile(c.name).isNull()) << c.what;
    }

    // A folder opens as a stream on Linux; it still is not a file.
    ssize_t size = -1;
    // On failure the out size is set to 0, not left at -1.
    EXPECT_EQ(files()->getFileData(folder, "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(files()->getFileData("missing.txt", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);

    // An empty file opens: a block, but no bytes.
    size = -1;
    // An empty file gives a non-null block with size 0, while getDataFromFile gives null Data for
    // the same file.
    unsigned char* block = files()->getFileData("empty.txt", "rb", &size);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    std::free(block);
}

TEST_F(FileUtilsReadTest, ReadsToTheEndWhateverTheReportedSize) {
    // Files under /proc report a size of 0 yet hold text.
    const std::string text = files()->getStringFromFile("/proc/self/status");
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_FALSE(files()->getDataFromFile("/proc/self/status").isNull());

    // More than one read's worth, to go through the growing path too.
    std::string big(300 * 1024, 'x');
    // 300 * 1024 = 307200 bytes. Each 4096-byte stretch starts with a letter, so a chunk stored at
    // the wrong offset would not compare equal.
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>('a' + (i / 4096) % 26);
    bundle_.write("big.bin", big);
    const Data data = files()->getDataFromFile("big.bin");
    ASSERT_EQ(data.getSize(), static_cast<ssize_t>(big.size()));
    EXPECT_EQ(std::memcmp(data.getBytes(), big.data(), big.size()), 0);
}

TEST_F(FileUtilsReadTest, ANamedPipeIsRefusedWithoutWaiting) {
    const std::string fifo = bundle_.makeOutsideFolder("pipes") + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe that has no writer would block; both calls return at once with nothing.
    EXPECT_TRUE(files()->getDataFromFile(fifo).isNull());
    ssize_t size = -1;
    EXPECT_EQ(files()->getFileDataFromZip(fifo, "a.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsReadTest, AWritingModeNeverTruncatesTheFile) {
    const std::string path = bundle_.write("keep.txt", "precious");
    // Each mode that could truncate or append is refused with a null block and size 0, and the
    // file keeps its bytes.
    for (const char* mode : {"w", "wb", "a", "w+"}) {
        ssize_t size = -1;
        EXPECT_EQ(files()->getFileData("keep.txt", mode, &size), nullptr) << mode;
        EXPECT_EQ(size, 0) << mode;
    }
    EXPECT_EQ(host::testing::readFixture(path), "precious");
}

// Writes an archive with minizip's writer. A raw entry is stored as given, with
// the sizes and CRC the test claims for it.
class ZipBuilder {
public:
    explicit ZipBuilder(const std::string& path) : zip_(zipOpen(path.c_str(), APPEND_STATUS_CREATE)) {}
    ~ZipBuilder() { close(); }

    bool ok() const { return zip_ != nullptr; }

    void add(const char* name, const std::string& bytes, int method = Z_DEFLATED) {
        zip_fileinfo info{};
        // Method 0 stores the bytes as they are and gets level 0; any other method gets the
        // default deflate level.
        zipOpenNewFileInZip(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                            method == 0 ? 0 : Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip_, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip_);
    }

    void addRaw(const char* name, const std::string& stored, int method, uLong claimedSize,
                uLong claimedCrc) {
        zip_fileinfo info{};
        // The last argument makes the entry raw: the bytes are written as given, and
        // zipCloseFileInZipRaw supplies the sizes and CRC.
        zipOpenNewFileInZip2(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, method, 0, 1);
        zipWriteInFileInZip(zip_, stored.data(), static_cast<unsigned>(stored.size()));
        zipCloseFileInZipRaw(zip_, claimedSize, claimedCrc);
    }

    void close() {
        // zip_ is set to null after closing, so the destructor does not close again after an
        // explicit close().
        if (zip_) zipClose(zip_, nullptr);
        zip_ = nullptr;
    }

private:
    zipFile zip_;
};

uLong crcOf(const std::string& bytes) {
    // CRC-32 seeded with the value crc32 returns for no data.
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                 static_cast<uInt>(bytes.size()));
}

class FileUtilsZipTest : public FileUtilsReadTest {
protected:
    void SetUp() override {
        FileUtilsReadTest::SetUp();
        archive_ = bundle_.path("pack.zip");
        // The builder closes the archive when it goes out of scope at the end of SetUp, so
        // archive_ is complete before any test reads it.
        ZipBuilder zip(archive_);
        ASSERT_TRUE(zip.ok());
        zip.add("data/a.txt", std::string(5000, 'a') + "end");
        zip.add("Stored.txt", "stored bytes", 0);
        zip.add("empty.txt", "");
        // Claims 10 bytes but holds 5.
        zip.addRaw("short.txt", "hello", 0, 10, crcOf("hello"));
        // Deflate data that does not inflate.
        zip.addRaw("broken.txt", std::string(8, '\xff'), Z_DEFLATED, 100, 0);
        // Whole, but its CRC does not match.
        zip.addRaw("badcrc.txt", "hello", 0, 5, crcOf("hellO"));
    }

    // The entry's bytes; "<null>" when there were none.
    std::string entry(const std::string& archive, const std::string& name) {
        ssize_t size = -1;
        unsigned char* block = files()->getFileDataFromZip(archive, name, &size);
        // A null block must come with size 0.
        if (!block) {
            EXPECT_EQ(size, 0) << name;
            return "<null>";
        }
        std::string bytes(reinterpret_cast<const char*>(block), static_cast<size_t>(size));
        std::free(block);
        return bytes;
    }

    std::string archive_;
};

TEST_F(FileUtilsZipTest, ReadsEntriesByExactName) {
    struct Case {
        const char* name;
        std::string expected;
    };
    // Names match exactly: case counts, and the folder part cannot be left out.
    const std::vector<Case> cases = {
        {"data/a.txt", std::string(5000, 'a') + "end"},
        {"Stored.txt", "stored bytes"},
        {"empty.txt", ""},
        {"stored.txt", "<null>"},
        {"a.txt", "<null>"},
        {"", "<null>"},
        {"missing.txt", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry(archive_, c.name), c.expected) << c.name;
}

TEST_F(FileUtilsZipTest, DamagedOrShortEntriesGiveNothing) {
    // A short entry would otherwise come back as good-looking bytes: minizip
    // checks the CRC only once the claimed size was read.
    EXPECT_EQ(entry(archive_, "short.txt"), "<null>");
    EXPECT_EQ(entry(archive_, "broken.txt"), "<null>");
    EXPECT_EQ(entry(archive_, "badcrc.txt"), "<null>");
}

TEST_F(FileUtilsZipTest, ClaimedSizesAreNotTakenOnTrust) {
    if (!ember::test::LargestAllocation::available()) GTEST_SKIP() << "needs the address sanitizer";
    // 3 << 20 is 3 MiB.
    const std::string big(3 << 20, 'x'); // read in more than one step
    const std::string archive = bundle_.path("claims.zip");
    {
        ZipBuilder zip(archive);
        ASSERT_TRUE(zip.ok());
        // 0xFFFFFFFE and 200 << 20 (200 MiB) are claimed sizes far above the 8 MiB bound checked
        // below, while each of these entries holds five bytes.
        zip.addRaw("huge.txt", "hello", 0, 0xFFFFFFFEul, crcOf("hello"));
        zip.addRaw("large.txt", "hello", 0, 200ul << 20, crcOf("hello"));
        zip.add("big.txt", big);
    }
    struct Case {
        const char* name;
        bool whole;
    };
    for (const Case& c : {Case{"huge.txt", false}, Case{"large.txt", false}, Case{"big.txt", true}}) {
        ember::test::LargestAllocation watch;
        const std::string bytes = entry(archive, c.name);
        EXPECT_EQ(bytes == big, c.whole) << c.name;
        if (!c.whole) {
            EXPECT_EQ(bytes, "<null>") << c.name;
        }
        // Blocks grow with the bytes that arrive, never to the claim.
        EXPECT_LT(watch.bytes(), size_t(8) << 20) << c.name;
    }
}

TEST_F(FileUtilsZipTest, ArchivesThatDoNotOpenGiveNothing) {
    // Text that is not a real archive behind a short header.
    const std::string garbage = bundle_.write("garbage.zip", "PK\x03\x04 this is not an archive");
    const std::string truncated =
        bundle_.write("truncated.zip", host::testing::readFixture(archive_).substr(0, 200));
    // An empty name, a missing file, garbage, an archive cut to its first 200 bytes and a folder
    // named like an archive all give null.
    for (const std::string& archive : {std::string(), bundle_.path("missing.zip"), garbage, truncated,
                                       bundle_.makeOutsideFolder("folder.zip")}) {
        EXPECT_EQ(entry(archive, "data/a.txt"), "<null>") << archive;
    }
}

} // namespace
