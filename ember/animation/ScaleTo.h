#pragma once

#include "ember/graphics/actions/ActionInterval.h"

namespace ember {

// Scales the target to end values per axis over the duration, from the
// scales it has at the start.
class ScaleTo : public ActionInterval {
public:
    // All three axes to scale.
    static ScaleTo* create(float duration, float scale);
    // z goes to 1, whatever it was.
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    // None: null.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    ScaleTo() = default;

    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    float startScaleX_ = 1.0f;
    float startScaleY_ = 1.0f;
    float startScaleZ_ = 1.0f;
    float endScaleX_ = 1.0f;
    float endScaleY_ = 1.0f;
    float endScaleZ_ = 1.0f;
    float deltaX_ = 0.0f;
    float deltaY_ = 0.0f;
    float deltaZ_ = 0.0f;
};

// Multiplies the target's scales by factors over the duration. The end
// values hold the factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY, float factorZ);

    ScaleBy* clone() const override;
    // Divides by the same factors; null (logged) when one is 0, or so small
    // or so odd that its inverse is not a finite number.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

} // namespace ember
