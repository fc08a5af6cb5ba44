#pragma once

#include <cstdint>

namespace ember {

class Ref;

// A plain growable array of retained objects: the storage of the scheduler's
// timer lists, the action manager and __Array. items comes from the C
// allocator; slots at and beyond count are null.
struct RefArray {
    int64_t count;
    int64_t capacity;
    Ref** items;
};

// A capacity of 0 or less means 7. Null when memory runs out.
RefArray* refArrayNew(int64_t capacity);
// Releases every element, frees the array and nulls the caller's pointer.
void refArrayFree(RefArray** array);
// Releases the elements from the last to the first.
void refArrayRemoveAll(RefArray* array);
// False, with the array unchanged, when memory runs out.
bool refArrayDoubleCapacity(RefArray* array);
// Doubles until there is room for count + extra elements.
bool refArrayEnsureExtraCapacity(RefArray* array, int64_t extra);
// Retains and appends. Callers make room first (asserted in debug builds); in
// release a full array grows rather than being written past its end. Null
// objects are ignored.
void refArrayAppend(RefArray* array, Ref* object);
// Makes room for one more element, then retains and appends.
void refArrayAppendWithResize(RefArray* array, Ref* object);
// First index holding object, or -1.
int64_t refArrayIndexOf(const RefArray* array, const Ref* object);
bool refArrayContains(const RefArray* array, const Ref* object);
// Removes the element at index, releasing it when asked, and closes the gap.
// An index outside the array changes nothing.
void refArrayRemoveAt(RefArray* array, int64_t index, bool releaseObject);

} // namespace ember
