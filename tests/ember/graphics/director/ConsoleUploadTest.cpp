/*
 * Drives the console's upload command against a fresh temporary folder set as its writable path,
 * then inspects that folder directly with POSIX directory calls and a binary file read. Each test
 * sends "upload <name> <data>" through runCommand and checks both the reply text and what landed
 * on disk. Good input must yield the decoded bytes, while a refused name, malformed data or an
 * unusable folder must leave no file at all.
 */
#include "ember/graphics/director/Console.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ember {
namespace {

using namespace std::string_literals;

// Uploads into a fresh folder; needs no director.
class ConsoleUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.empty());
        console_.setWritablePath(folder_ + "/");
    }

    // runCommand is expected to return true even when it refuses the upload; the refusal comes
    // back as text in the reply, which is returned for comparison.
    std::string upload(const std::string& args) {
        std::string reply;
        EXPECT_TRUE(console_.runCommand("upload " + args, reply));
        return reply;
    }

    // Lists the folder's entries without "." and "..". A folder that can't be opened yields an
    // empty list, the same as one with no files.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }

    // Returns the whole file as raw bytes; a file that can't be opened reads as an empty string.
    std::string contents(const std::string& name) const {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Must stay declared before folder_, because members are initialised in declaration order and
    // folder_ is copied from temp_'s path.
    host::testing::TempFolder temp_;
    const std::string folder_ = temp_.path();
    Console console_;
};

TEST_F(ConsoleUploadTest, WritesTheDecodedBytesIntoTheWritableFolder) {
    struct Case {
        const char* args;
        const char* name;
        std::string bytes;
    };
    // bytes is a std::string so the "s" literal can carry embedded zero bytes. A name with no data
    // is accepted and reads back empty, and trailing CR LF after the data is accepted.
    const Case cases[] = {
        {"save.dat QUJD", "save.dat", "ABC"},
        {"a-b_c.1 QUJDRA==", "a-b_c.1", "ABCD"},
        {"-dash QUI=", "-dash", "AB"},
        {"two QUI=QUJD", "two", "ABABC"}, // each group of four on its own
        {"zero AAAA", "zero", "\0\0\0"s},
        {"empty", "empty", ""},
        {"save.dat RA==\r\n", "save.dat", "D"}, // overwrites
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upload(c.args), "") << c.args;
        EXPECT_EQ(contents(c.name), c.bytes) << c.args;
    }
}

TEST_F(ConsoleUploadTest, RefusesNamesThatCouldLeaveTheFolder) {
    // Covers dot names, a hidden name, both kinds of path separator, a percent-encoded separator,
    // reserved punctuation, control and non-ASCII bytes, and an empty name.
    for (const char* name : {"..", ".", ".hidden", "a/b", "..%2fx", "a\\b", "a:b", "a*b", "a?b", "a|b",
                             "\"q\"", "<x>", "a\tb", "caf\xc3\xa9", "\x01x", ""}) {
        EXPECT_EQ(upload(std::string(name) + " QUJD"), "upload: invalid file name!\n\0"s) << name;
    }
    // A refused name must leave nothing behind in the folder.
    EXPECT_TRUE(files().empty());
}

TEST_F(ConsoleUploadTest, RefusesMalformedDataWithoutCreatingAFile) {
    // Lengths that aren't a multiple of four, and groups carrying more padding than a group
    // allows, are all refused, and none of them may create x.bin.
    for (const char* data : {"QUJDRA", "QUJ", "Q===", "QUJDQ==="}) {
        EXPECT_EQ(upload(std::string("x.bin ") + data), "upload: invalid base64 data!\n") << data;
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(ConsoleUploadTest, AnswersCantCreateWhenTheFolderIsMissing) {
    // Both an empty writable path and one naming a subfolder that doesn't exist must fail to
    // create the file, and nothing may appear in the temporary folder.
    for (const std::string& path : {std::string(), folder_ + "/missing/"}) {
        console_.setWritablePath(path);
        EXPECT_EQ(upload("save.dat QUJD"), "can't create file!\n\0"s) << path;
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(ConsoleUploadTest, JoinsAFolderWithoutATrailingSlash) {
    // No trailing slash here, unlike SetUp, yet the file must still land inside folder_, so the
    // console has to supply the separator.
    console_.setWritablePath(folder_);
    EXPECT_EQ(upload("note.txt QUJD"), "");
    EXPECT_EQ(contents("note.txt"), "ABC");
}

} // namespace
} // namespace ember
