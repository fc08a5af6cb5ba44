#pragma once

#include "host/app/ProcessState.h"

#include <functional>

namespace host {

// One accelerometer reading: g along the device's axes (portrait), seconds.
struct MotionSample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// Stands in for the phone's motion sensors. A desktop has none, so nothing is
// delivered unless a test injects samples; they reach the handler on the
// injecting thread, which is the main thread in the program.
class MotionManager {
public:
    using Handler = std::function<void(const MotionSample&)>;

    // The 1-based status-bar orientation the phone reports: 1 portrait,
    // 2 upside down, 3 landscape right, 4 landscape left.
    enum Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

    static MotionManager& shared();

    void startAccelerometerUpdates(Handler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return static_cast<bool>(handler_); }

    double accelerometerUpdateInterval() const { return interval_; }
    void setAccelerometerUpdateInterval(double seconds) { interval_ = seconds; }

    int statusBarOrientation() const { return orientation_; }
    void setStatusBarOrientation(int orientation) { orientation_ = orientation; }

    // Delivers a reading as the sensor would; nothing happens while updates are
    // stopped. Returns whether a handler got it.
    bool injectSample(const MotionSample& sample);

private:
    static MotionManager& instance();
    // The process state's entry: updates stopped, the settings as at start.
    static void restoreFirstState();
    // Joins the process state at the first shared() after the start or a reset.
    static ProcessEntry sharedEntry_;

    Handler handler_;
    double interval_ = 0.02;
    int orientation_ = Portrait;
};

} // namespace host
