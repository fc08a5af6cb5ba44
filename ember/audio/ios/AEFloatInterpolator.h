#pragma once

enum AEInterpolationType {
    AEInterpolationTypeLinear = 0,
    AEInterpolationTypeSmooth = 1,
    AEInterpolationTypeExponential = 2,
};

// A curve from `start` to `end` over t in [0, 1]; t of 1 or more (or NaN)
// answers `end` exactly. An unknown type answers 0.
class AEFloatInterpolator {
public:
    AEFloatInterpolator() = default;
    AEFloatInterpolator(int type, float startVal, float endVal) { init(type, startVal, endVal); }

    void init(int type, float startVal, float endVal);
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }

private:
    float start_ = 0.0f;
    float end_ = 0.0f;
    int interpolationType_ = AEInterpolationTypeLinear;
};
