#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"
#include "ember/audio/ios/AEFloatInterpolator.h"
#include "ember/audio/ios/AELongAudioSource.h"
#include "ember/audio/ios/AESoundEngine.h"
#include "ember/audio/ios/AESoundSource.h"
#include "ember/foundation/base/Ref.h"

#include <memory>
#include <new>
#include <type_traits>

// Drives one numeric property of a sound object from a start value to an end
// value along a curve. It has no clock: the caller passes the fraction of the
// time elapsed to modify() and stops after passing 1 or more. The target is
// retained when it is reference counted; the engine and the music channels
// belong to the audio manager, so for them the modifier only watches their
// lifetime and does nothing once they are gone. Main thread.
class AEPropertyModifier : public ember::Ref {
public:
    ~AEPropertyModifier() override;

    // Below 1: the curve's value; 1 or more: the end value, then the target
    // is stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    int interpolationType() const { return interpolator_.interpolationType(); }
    void setInterpolationType(int type) { interpolator_.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool stop) { stopTargetWhenComplete_ = stop; }

protected:
    AEPropertyModifier() = default;
    // Drops any earlier target and curve; false for a null target.
    bool initWithTarget(AEAudioInterruptProtocol* target, ember::Ref* countedTarget, int type, float startVal,
                        float endVal);
    // The target while it exists, else null.
    AEAudioInterruptProtocol* liveTarget() const;

    virtual void setTargetProperty(float) {}
    virtual float getTargetProperty() { return 0.0f; }
    virtual void stopTarget() {}

private:
    void dropTarget();

    AEFloatInterpolator interpolator_;
    float startValue_ = 0.0f;
    float endValue_ = 0.0f;
    AEAudioInterruptProtocol* target_ = nullptr;
    ember::Ref* countedTarget_ = nullptr; // retained, when the target is counted
    std::weak_ptr<const void> targetLifetime_;
    bool stopTargetWhenComplete_ = false;
};

// The typed half of a modifier: its factory and its target.
template <class Derived, class Target> class AEPropertyModifierOf : public AEPropertyModifier {
public:
    // Autoreleased; null for a null target.
    static Derived* create(Target* target, int type, float startVal, float endVal) {
        return ember::initAndAutorelease(new (std::nothrow) Derived(), &Derived::init, target, type, startVal,
                                         endVal);
    }

    virtual bool init(Target* target, int type, float startVal, float endVal) {
        ember::Ref* counted = nullptr;
        if constexpr (std::is_base_of_v<ember::Ref, Target>) counted = target;
        return initWithTarget(target, counted, type, startVal, endVal);
    }

    // Null once the target is gone.
    Target* target() const { return static_cast<Target*>(liveTarget()); }

    float targetProperty() { return getTargetProperty(); }
};

// The source's gain; complete stops the source.
class AESoundSourceFader : public AEPropertyModifierOf<AESoundSourceFader, AESoundSource> {
protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// The source's pan; complete stops the source.
class AESoundSourcePanner : public AEPropertyModifierOf<AESoundSourcePanner, AESoundSource> {
protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// The source's pitch; complete stops the source.
class AESoundSourcePitchBender : public AEPropertyModifierOf<AESoundSourcePitchBender, AESoundSource> {
protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// The engine's master gain; complete stops every sound.
class AESoundEngineFader : public AEPropertyModifierOf<AESoundEngineFader, AESoundEngine> {
protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

// A music channel's volume; complete pauses it.
class AELongAudioSourceFader : public AEPropertyModifierOf<AELongAudioSourceFader, AELongAudioSource> {
protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};
