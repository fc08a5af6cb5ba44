#pragma once

namespace ember {

// The motion sensor as layers switch it: samples arrive as acceleration
// events through the director's event dispatcher. The platform port installs
// one; with none installed layers still listen, and no sample ever comes.
class Accelerometer {
public:
    virtual ~Accelerometer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setInterval(float seconds) = 0;

    // Not owned; null removes it, as a reset of the process state does.
    static void install(Accelerometer* accelerometer);
    static Accelerometer* installed();
};

} // namespace ember
