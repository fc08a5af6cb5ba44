#pragma once

#include <sys/types.h>

namespace ember {

// An owned block of bytes from the C allocator (malloc/free), typically a
// whole file. Copies are deep.
class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    // Frees the held block and takes the other's; the other is left empty.
    Data& operator=(Data&& other) noexcept;

    // Still owned by this data.
    unsigned char* getBytes() const { return bytes_; }
    ssize_t getSize() const { return size_; }

    // Replaces the content with a copy of size bytes; a size of 0 or less, or
    // null bytes, leaves the data empty. The source may be this data's own
    // block.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a block from malloc without copying; the block held
    // before is freed.
    void adoptBytes(unsigned char* bytes, ssize_t size);
    void clear();
    bool isNull() const { return bytes_ == nullptr || size_ == 0; }

private:
    unsigned char* bytes_ = nullptr;
    ssize_t size_ = 0;
};

} // namespace ember
