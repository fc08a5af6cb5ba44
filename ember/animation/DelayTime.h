#pragma once

#include "ember/graphics/actions/ActionInterval.h"

namespace ember {

// Waits for its duration (seconds) and changes nothing; sequences use it as
// a pause.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);

    void update(float progress) override;
    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    DelayTime() = default;
};

} // namespace ember
