#pragma once

#include "ember/graphics/actions/ActionInterval.h"

#include <cstdint>

namespace ember {

// Fades the target's opacity to a value over the duration, from the opacity
// it has at the start.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    // None: null.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

    uint8_t getFromOpacity() const { return fromOpacity_; }
    uint8_t getToOpacity() const { return toOpacity_; }

protected:
    FadeTo() = default;

    bool initWithDuration(float duration, uint8_t opacity);

    uint8_t toOpacity_ = 0;
    uint8_t fromOpacity_ = 0;
};

// Fades to full opacity; made as the reverse of a fade-out, it fades back to
// the opacity that fade-out started from instead.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    ~FadeIn() override;

    // A copy without the link to the fade this one reverses.
    FadeIn* clone() const override;
    // A fade-out that returns the node to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;

    // Retained: the reverse reads the origin's start opacity at its own
    // start, which may come after the manager has let the origin go. Set
    // only by reverse(), so the links never form a cycle.
    FadeTo* reverseAction_ = nullptr;

private:
    friend class FadeOut;
    void setReverseAction(FadeTo* origin);
};

// Fades to transparent; made as the reverse of a fade-in, it fades back to
// the opacity that fade-in started from instead.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    ~FadeOut() override;

    // A copy without the link to the fade this one reverses.
    FadeOut* clone() const override;
    // A fade-in that returns the node to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;

    // Retained, as for FadeIn.
    FadeTo* reverseAction_ = nullptr;

private:
    friend class FadeIn;
    void setReverseAction(FadeTo* origin);
};

} // namespace ember
