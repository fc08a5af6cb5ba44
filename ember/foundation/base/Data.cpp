/*
 * Owns one malloc'd block and its size: copies go through copy(), moves hand the pointer over, and
 * the block is freed on every replace, clear and destruction.
 */
#include "ember/foundation/base/Data.h"

#include "ember/foundation/debug/Log.h"

#include <cstdlib>
#include <cstring>

namespace ember {

// A shared empty instance with a null block and size 0.
const Data Data::Null;

Data::Data(const Data& other) {
    // The members start null, so copy() frees nothing and then duplicates the other's block.
    copy(other.bytes_, other.size_);
}

Data::Data(Data&& other) noexcept : bytes_(other.bytes_), size_(other.size_) {
    other.bytes_ = nullptr;
    other.size_ = 0;
}

Data::~Data() {
    std::free(bytes_);
}

Data& Data::operator=(const Data& other) {
    if (this != &other) copy(other.bytes_, other.size_);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        std::free(bytes_);
        bytes_ = other.bytes_;
        size_ = other.size_;
        other.bytes_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    unsigned char* block = nullptr;
    if (bytes && size > 0) {
        block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (!block) {
            // On failure the data ends up empty rather than keeping its old content.
            ember::log("Data: cannot allocate %zd bytes", size);
        } else {
            std::memcpy(block, bytes, static_cast<size_t>(size));
        }
    }
    // Freed only now: bytes may point into the old block.
    std::free(bytes_);
    bytes_ = block;
    size_ = block ? size : 0;
}

void Data::adoptBytes(unsigned char* bytes, ssize_t size) {
    // Adopting the block already held must not free it, or bytes_ would point at freed memory.
    if (bytes != bytes_) std::free(bytes_);
    bytes_ = bytes;
    size_ = size;
}

void Data::clear() {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
}

} // namespace ember
