#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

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
    void* scriptObject_ = nullptr;
    // Last, so that a subclass's members begin right after it (Node's hot
    // line has room for them).
    int32_t scriptHandle_ = 0;
};

// Copy interface of boxed values, actions, sprite frames and animations. The
// copy is autoreleased.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// Releases a pointer if it is set and clears it.
template <typename T> inline void safeRelease(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

// Retains the new object before releasing the old one, so assigning an object
// to itself keeps it alive.
template <typename T> inline void safeAssign(T*& slot, T* object) {
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
}

// The new object autoreleased, for classes with nothing to initialise; null
// stays null (no memory).
template <typename T> inline T* autoreleased(T* object) {
    if (object) object->autorelease();
    return object;
}

// The second phase of two-phase creation, for create functions:
//     return initAndAutorelease(new (std::nothrow) Sprite(), &Sprite::initWithFile, filename);
// Calls the init member function on the new object with the arguments (or,
// for an overloaded init, a callable given the object first: a lambda) and
// hands the object out autoreleased. A null object (no memory) or a false
// init gives null, and the object is deleted. The caller makes the object
// and names init, so protected or private constructors and inits work from
// the class's own create.
template <typename T, typename Init, typename... Args>
T* initAndAutorelease(T* object, Init&& init, Args&&... args) {
    if (!object) return nullptr;
    bool initialized;
    if constexpr (std::is_member_function_pointer_v<std::decay_t<Init>>)
        initialized = (object->*init)(std::forward<Args>(args)...);
    else
        initialized = std::forward<Init>(init)(object, std::forward<Args>(args)...);
    if (!initialized) {
        // Through the base: some classes keep their destructor protected.
        delete static_cast<Ref*>(object);
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace ember
