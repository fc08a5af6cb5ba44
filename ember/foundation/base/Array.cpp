/*
 * Wraps one RefArray in a reference-counted object: the factories build an empty instance, size
 * its storage from the requested capacity and hand it out autoreleased, and every accessor works
 * on that one block.
 */
#include "ember/foundation/base/Array.h"

#include "ember/foundation/base/RefArray.h"

#include <algorithm>
#include <new>

namespace ember {

__Array::~__Array() {
    refArrayFree(&data_);
}

__Array* __Array::create() {
    return createWithCapacity(0);
}

__Array* __Array::createWithCapacity(int64_t capacity) {
    return initAndAutorelease(new (std::nothrow) __Array(), &__Array::initWithCapacity, capacity);
}

bool __Array::initWithCapacity(int64_t capacity) {
    data_ = refArrayNew(capacity);
    return data_ != nullptr;
}

void __Array::addObject(Ref* object) {
    refArrayAppendWithResize(data_, object);
}

Ref* __Array::getObjectAtIndex(int64_t index) const {
    // Indexes outside the array give null instead of reading past count: with count 3, indexes -1
    // and 3 both give null, and index 2 gives the last element.
    return index >= 0 && index < data_->count ? data_->items[index] : nullptr;
}

int64_t __Array::getIndexOfObject(const Ref* object) const {
    return refArrayIndexOf(data_, object);
}

bool __Array::containsObject(const Ref* object) const {
    return refArrayContains(data_, object);
}

int64_t __Array::count() const {
    return data_->count;
}

int64_t __Array::capacity() const {
    return data_->capacity;
}

__Array* __Array::clone() const {
    // Kept at least 1, so an empty source never asks for a capacity of 0.
    __Array* copy = createWithCapacity(std::max<int64_t>(data_->count, 1));
    if (!copy) return nullptr;
    for (int64_t i = 0; i < data_->count; ++i) {
        Ref* object = data_->items[i];
        // Copying stops at the first null slot, and later elements are not cloned.
        if (!object) break;
        auto* clonable = dynamic_cast<Clonable*>(object);
        if (!clonable) continue;
        copy->addObject(dynamic_cast<Ref*>(clonable->clone()));
    }
    return copy;
}

} // namespace ember
