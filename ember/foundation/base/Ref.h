#pragma once

#include <cstdint>

namespace ember {

// Base of every engine object: manual reference counting. The creator holds the
// first reference; release() destroys the object when the count reaches zero.
// Counts are plain integers: objects belong to the main thread.
class Ref {
public:
    void retain() { ++referenceCount_; }
    void release();
    // Hands the caller's reference to the current autorelease pool, which drops
    // it at its next clear (the end of the frame).
    Ref* autorelease();
    uint32_t getReferenceCount() const { return referenceCount_; }
    uint32_t getSerialNumber() const { return serialNumber_; }

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

public:
    virtual ~Ref();

private:
    uint32_t referenceCount_;
    uint32_t serialNumber_;
    int32_t scriptHandle_ = 0;
    void* scriptObject_ = nullptr;
};

// Copy interface of boxed values, actions, sprite frames and animations. The
// copy is autoreleased.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// Releases a pointer if it is set and clears it.
template <typename T>
inline void safeRelease(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

// Retains the new object before releasing the old one, so assigning an object
// to itself keeps it alive.
template <typename T>
inline void safeAssign(T*& slot, T* object) {
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
}

} // namespace ember
