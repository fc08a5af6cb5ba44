/*
 * Tests the byte buffer Data, which holds a block and its size: copy duplicates the bytes, copy
 * construction and assignment are deep, moves hand the block over and empty the source, and
 * adoptBytes takes a malloc'd block. A size of zero or less, or a null source, leaves the buffer
 * null.
 */
#include "ember/foundation/base/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace ember {
namespace {

// The copy has no terminator, so "second" gives a block of 6 bytes, the kind of block that
// adoptBytes is handed.
unsigned char* mallocCopy(const char* text) {
    size_t size = std::strlen(text);
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    std::memcpy(block, text, size);
    return block;
}

std::string contents(const Data& data) {
    // The string is built from the stated size, so the bytes need no terminator.
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

Data dataOf(const char* text) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text), static_cast<ssize_t>(std::strlen(text)));
    return data;
}

TEST(Data, StartsEmpty) {
    Data data;
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());
}

TEST(Data, CopyTakesItsOwnBytesAndIgnoresEmptySizes) {
    const unsigned char source[] = {1, 2, 3};
    Data data;
    data.copy(source, 3);
    EXPECT_NE(data.getBytes(), source);
    EXPECT_EQ(data.getSize(), 3);
    EXPECT_EQ(std::memcmp(data.getBytes(), source, 3), 0);

    const ssize_t emptySizes[] = {0, -5};
    for (ssize_t size : emptySizes) {
        data.copy(source, 3);
        // Sizes 0 and -5 both drop the bytes held before, rather than leaving them.
        data.copy(source, size);
        EXPECT_TRUE(data.isNull()) << size;
    }
    data.copy(nullptr, 3);
    EXPECT_TRUE(data.isNull());
}

TEST(Data, CopyFromItsOwnBlockKeepsTheBytes) {
    Data data = dataOf("abcdef");
    // The source lies inside the block being replaced, so getting "cde" means the bytes are read
    // while the old block is still there.
    data.copy(data.getBytes() + 2, 3);
    EXPECT_EQ(contents(data), "cde");
}

TEST(Data, CopiesAreDeep) {
    Data original = dataOf("hello");
    Data constructed(original);
    Data assigned = dataOf("something else");
    assigned = original;
    EXPECT_NE(constructed.getBytes(), original.getBytes());
    EXPECT_NE(assigned.getBytes(), original.getBytes());
    original.getBytes()[0] = 'j';
    EXPECT_EQ(contents(constructed), "hello");
    EXPECT_EQ(contents(assigned), "hello");

    Data& alias = assigned;
    // Assigning to itself through a reference must keep the contents.
    assigned = alias;
    EXPECT_EQ(contents(assigned), "hello");
}

TEST(Data, MoveHandsTheBlockOverAndEmptiesTheSource) {
    Data source = dataOf("block");
    unsigned char* bytes = source.getBytes();
    Data moved(std::move(source));
    EXPECT_EQ(moved.getBytes(), bytes);
    EXPECT_TRUE(source.isNull());

    Data target = dataOf("old");
    target = std::move(moved);
    EXPECT_EQ(target.getBytes(), bytes);
    EXPECT_EQ(target.getSize(), 5);
    EXPECT_TRUE(moved.isNull());
}

TEST(Data, MoveAssigningToItselfKeepsTheBlock) {
    Data data = dataOf("kept");
    Data& alias = data;
    // A move from itself keeps the block rather than emptying it.
    data = std::move(alias);
    EXPECT_EQ(contents(data), "kept");
}

// The sanitizer's leak check fails this test if the first block is not freed.
TEST(Data, AdoptBytesFreesWhatItHeld) {
    Data data = dataOf("first");
    data.adoptBytes(mallocCopy("second"), 6);
    EXPECT_EQ(contents(data), "second");
    // Adopting its own block with a smaller size keeps the bytes and only shortens what is seen,
    // to "sec".
    data.adoptBytes(data.getBytes(), 3);
    EXPECT_EQ(contents(data), "sec");
    data.clear();
    EXPECT_TRUE(data.isNull());
}

} // namespace
} // namespace ember
