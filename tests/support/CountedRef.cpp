/*
 * Destruction bumps the caller's counter when one was given, and create() autoreleases the new
 * object.
 */
#include "tests/support/CountedRef.h"

namespace ember::test {

CountedRef::~CountedRef() {
    if (destroyed_) ++*destroyed_;
}

CountedRef* CountedRef::create(int* destroyed) {
    auto* object = new CountedRef(destroyed);
    object->autorelease();
    return object;
}

} // namespace ember::test
