#pragma once

#include "ember/foundation/math/BlendFunc.h"

namespace ember {

// A node whose drawing blends with what lies beneath it by a settable
// blend function.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace ember
