/*
 * Holds its target through a raw pointer plus a lifetime token, and retains it too when the target
 * is reference counted. modify maps a caller-supplied time fraction to a property value through
 * the interpolator. Each subclass writes, reads or stops its own kind of target, and each one asks
 * target() first, so once the target is destroyed every call does nothing.
 */
#include "ember/audio/ios/AEPropertyModifier.h"

AEPropertyModifier::~AEPropertyModifier() {
    dropTarget();
}

// Releases the retained target if there is one and forgets the pointer and token, which leaves the
// modifier with no target until the next init.
void AEPropertyModifier::dropTarget() {
    ember::safeRelease(countedTarget_);
    target_ = nullptr;
    targetLifetime_.reset();
}

bool AEPropertyModifier::initWithTarget(AEAudioInterruptProtocol* target, ember::Ref* countedTarget, int type,
                                        float startVal, float endVal) {
    if (target == nullptr) return false;
    // The new target first: re-initialising with the same one must not free it.
    if (countedTarget) countedTarget->retain();
    dropTarget();
    target_ = target;
    countedTarget_ = countedTarget;
    // The token comes from the target itself, so liveTarget turns null as soon as that object is
    // destroyed, whether or not it was counted.
    targetLifetime_ = target->lifetimeToken();
    startValue_ = startVal;
    endValue_ = endVal;
    // The values are kept twice: the fields answer the accessors and the interpolator draws the
    // curve. setStartValue and setEndValue update both copies so they never drift apart.
    interpolator_.init(type, startVal, endVal);
    stopTargetWhenComplete_ = false;
    return true;
}

AEAudioInterruptProtocol* AEPropertyModifier::liveTarget() const {
    return targetLifetime_.expired() ? nullptr : target_;
}

void AEPropertyModifier::setStartValue(float value) {
    startValue_ = value;
    interpolator_.setStart(value);
}

void AEPropertyModifier::setEndValue(float value) {
    endValue_ = value;
    interpolator_.setEnd(value);
}

void AEPropertyModifier::modify(float t) {
    // For example, with t of 0.5 and a linear curve from 1 to 0, the target gets 0.5.
    if (t < 1.0f) {
        setTargetProperty(interpolator_.interpolate(t));
        return;
    }
    // At or past the end the curve is bypassed and the exact end value is set. With t of 1.5, a
    // fade to 0 sets 0 and stops the target if asked to; calling again stops it again.
    setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) stopTarget();
}

void AESoundSourceFader::setTargetProperty(float value) {
    // Each setter, getter and stop below goes through target(), so once the source is gone a get
    // answers 0 and the others do nothing.
    if (AESoundSource* source = target()) source->setGain(value);
}
float AESoundSourceFader::getTargetProperty() {
    AESoundSource* source = target();
    return source ? source->gain() : 0.0f;
}
void AESoundSourceFader::stopTarget() {
    if (AESoundSource* source = target()) source->stop();
}

void AESoundSourcePanner::setTargetProperty(float value) {
    if (AESoundSource* source = target()) source->setPan(value);
}
float AESoundSourcePanner::getTargetProperty() {
    AESoundSource* source = target();
    return source ? source->pan() : 0.0f;
}
void AESoundSourcePanner::stopTarget() {
    if (AESoundSource* source = target()) source->stop();
}

void AESoundSourcePitchBender::setTargetProperty(float value) {
    if (AESoundSource* source = target()) source->setPitch(value);
}
float AESoundSourcePitchBender::getTargetProperty() {
    AESoundSource* source = target();
    return source ? source->pitch() : 0.0f;
}
void AESoundSourcePitchBender::stopTarget() {
    if (AESoundSource* source = target()) source->stop();
}

void AESoundEngineFader::setTargetProperty(float value) {
    if (AESoundEngine* engine = target()) engine->setMasterGain(value);
}
float AESoundEngineFader::getTargetProperty() {
    AESoundEngine* engine = target();
    return engine ? engine->masterGain() : 0.0f;
}
void AESoundEngineFader::stopTarget() {
    if (AESoundEngine* engine = target()) engine->stopAllSounds();
}

void AELongAudioSourceFader::setTargetProperty(float value) {
    if (AELongAudioSource* source = target()) source->setVolume(value);
}
float AELongAudioSourceFader::getTargetProperty() {
    AELongAudioSource* source = target();
    return source ? source->volume() : 0.0f;
}
void AELongAudioSourceFader::stopTarget() {
    if (AELongAudioSource* source = target()) source->pause();
}
