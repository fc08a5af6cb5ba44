#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ember {
class Director;
}
namespace host {
class HeadlessGLContext;
class VirtualClock;
} // namespace host

namespace bench {

class PbufferView;

// Monotonic nanoseconds.
uint64_t nowNanos();

// What the frame-loop benchmarks start from: a headless EGL pbuffer of
// width x height as the director's window (2-D projection, presenting
// waits for the driver with glFinish), the virtual 60 Hz clock installed,
// and frames run through the director's own loop.
class HeadlessStage {
public:
    // Null, with the reason in *error, when there is no GL context or the
    // renderer got no GL buffers.
    static std::unique_ptr<HeadlessStage> create(int width, int height, std::string* error);
    // Purges the director and the autorelease pool, then lets the view, the
    // clock and the context go.
    ~HeadlessStage();

    HeadlessStage(const HeadlessStage&) = delete;
    HeadlessStage& operator=(const HeadlessStage&) = delete;

    // One frame of the director's loop, 1/60 s of virtual time after the last.
    void frame();

    ember::Director* director() const { return director_; }
    host::VirtualClock& clock() { return *clock_; }
    // Nanoseconds spent waiting for rasterisation at presentation so far.
    uint64_t finishNanos() const;

private:
    HeadlessStage() = default;

    std::unique_ptr<host::HeadlessGLContext> context_;
    std::unique_ptr<host::VirtualClock> clock_;
    PbufferView* view_ = nullptr; // one reference
    ember::Director* director_ = nullptr;
};

} // namespace bench
