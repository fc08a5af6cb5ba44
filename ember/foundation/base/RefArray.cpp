/*
 * Manages RefArray, a C-allocated array of retained Ref pointers whose slots past count stay null.
 * Creation uses calloc and growth zeroes the new half, so that rule holds from the start. Appends
 * retain, removals release, and each removal nulls the vacated slot before any release runs.
 */
#include "ember/foundation/base/RefArray.h"

#include "ember/foundation/base/Ref.h"
#include "ember/foundation/debug/Log.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace ember {

namespace {
constexpr int64_t kDefaultCapacity = 7;
}

RefArray* refArrayNew(int64_t capacity) {
    if (capacity <= 0) capacity = kDefaultCapacity;
    auto* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    auto* items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    // Either allocation may have failed; freeing both is harmless because std::free ignores null.
    if (!array || !items) {
        ember::log("RefArray: cannot allocate %lld slots", static_cast<long long>(capacity));
        std::free(array);
        std::free(items);
        return nullptr;
    }
    array->count = 0;
    array->capacity = capacity;
    array->items = items;
    return array;
}

void refArrayFree(RefArray** array) {
    if (!array || !*array) return;
    refArrayRemoveAll(*array);
    std::free((*array)->items);
    std::free(*array);
    *array = nullptr;
}

void refArrayRemoveAll(RefArray* array) {
    // Counted down one at a time so that a destructor run by a release sees
    // only the elements still held.
    while (array->count > 0) {
        Ref* object = array->items[--array->count];
        array->items[array->count] = nullptr;
        object->release();
    }
}

bool refArrayDoubleCapacity(RefArray* array) {
    int64_t capacity = array->capacity * 2;
    auto* items =
        static_cast<Ref**>(std::realloc(array->items, static_cast<size_t>(capacity) * sizeof(Ref*)));
    if (!items) {
        ember::log("RefArray: cannot grow to %lld slots", static_cast<long long>(capacity));
        return false;
    }
    // Zeroes the new upper half: growing from 7 to 14 slots clears slots 7 to 13.
    std::memset(items + array->capacity, 0, static_cast<size_t>(capacity - array->capacity) * sizeof(Ref*));
    array->items = items;
    array->capacity = capacity;
    return true;
}

bool refArrayEnsureExtraCapacity(RefArray* array, int64_t extra) {
    // Example: count 7, capacity 7 and extra 10 need 17 slots, so it doubles to 14 and then to 28.
    while (array->capacity < array->count + extra) {
        if (!refArrayDoubleCapacity(array)) return false;
    }
    return true;
}

void refArrayAppend(RefArray* array, Ref* object) {
    assert(array->count < array->capacity && "refArrayAppend without room");
    if (!object) return;
    // Retains only once room is certain, so a failed growth leaves neither a stored pointer nor an
    // extra count.
    if (array->count >= array->capacity && !refArrayDoubleCapacity(array)) return;
    object->retain();
    array->items[array->count++] = object;
}

void refArrayAppendWithResize(RefArray* array, Ref* object) {
    if (!object || !refArrayEnsureExtraCapacity(array, 1)) return;
    refArrayAppend(array, object);
}

int64_t refArrayIndexOf(const RefArray* array, const Ref* object) {
    for (int64_t i = 0; i < array->count; ++i) {
        // Compares pointers only, from the front, so the first of duplicate entries wins.
        if (array->items[i] == object) return i;
    }
    return -1;
}

bool refArrayContains(const RefArray* array, const Ref* object) {
    return refArrayIndexOf(array, object) != -1;
}

void refArrayRemoveAt(RefArray* array, int64_t index, bool releaseObject) {
    if (index < 0 || index >= array->count) return;
    Ref* object = array->items[index];
    int64_t after = array->count - index - 1;
    // Example: count 5 and index 1 give after 3, moving slots 2 to 4 down to 1 to 3; slot 4 is
    // then nulled and count becomes 4. With releaseObject false the caller takes over the array's
    // reference.
    std::memmove(array->items + index, array->items + index + 1, static_cast<size_t>(after) * sizeof(Ref*));
    array->items[--array->count] = nullptr;
    // Released once the array is consistent again.
    if (releaseObject) object->release();
}

} // namespace ember
