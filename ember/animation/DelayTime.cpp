/*
 * A pause: update ignores progress, so only the inherited duration matters, and clone and reverse
 * both make a fresh delay of equal length.
 */
#include "ember/animation/DelayTime.h"

#include <new>

namespace ember {

DelayTime* DelayTime::create(float seconds) {
    return initAndAutorelease(new (std::nothrow) DelayTime(), &DelayTime::initWithDuration, seconds);
}

void DelayTime::update(float) {}

DelayTime* DelayTime::clone() const {
    return create(duration_);
}

DelayTime* DelayTime::reverse() const {
    return create(duration_);
}

} // namespace ember
