#pragma once

#include "ember/foundation/base/Ref.h"

#include <cstdint>

namespace ember {

struct RefArray;

// Reference-counted array of retained objects over a RefArray.
class __Array : public Ref, public Clonable {
public:
    ~__Array() override;

    // Capacity 7.
    static __Array* create();
    // A capacity of 0 means 7.
    static __Array* createWithCapacity(int64_t capacity);

    // Retains the object; grows as needed. Null is ignored.
    void addObject(Ref* object);
    // Null when index is outside the array.
    Ref* getObjectAtIndex(int64_t index) const;
    int64_t getIndexOfObject(const Ref* object) const;
    bool containsObject(const Ref* object) const;
    int64_t count() const;
    int64_t capacity() const;

    // Clones the Clonable elements in order, skipping the others.
    __Array* clone() const override;

private:
    __Array() = default;
    bool initWithCapacity(int64_t capacity);

    RefArray* data_ = nullptr;
};

} // namespace ember
