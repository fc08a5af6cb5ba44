#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Console.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/graphics/view/GLView.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/SurfacelessView.h"
#include "tests/support/FreshDirectorTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ember::test {

// A view without a surface that records the touches it is handed, in frame
// pixels as given.
class TouchRecordingView : public test::SurfacelessView {
public:
    struct Touch {
        char phase; // 'b'egan, 'm'oved, 'e'nded
        intptr_t id;
        float x;
        float y;
    };

    TouchRecordingView(float width, float height)
        : SurfacelessView(width, height, ResolutionPolicy::EXACT_FIT) {}

    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override {
        record('b', num, ids, xs, ys);
    }
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override {
        record('m', num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override {
        record('e', num, ids, xs, ys);
    }

    std::vector<Touch> touches;

private:
    void record(char phase, int num, intptr_t ids[], float xs[], float ys[]) {
        for (int i = 0; i < num; ++i)
            touches.push_back({phase, ids[i], xs[i], ys[i]});
    }
};

// A console beside a fresh director, purged after each test.
class ConsoleTest : public test::FreshDirectorTest {
protected:
    // The reply of one command line; fails the test for an unknown name.
    std::string run(const std::string& line) {
        std::string reply;
        EXPECT_TRUE(console_.runCommand(line, reply)) << line;
        return reply;
    }

    // Runs what the console queued, as the next frame would.
    void runMainLoopQueue() { director()->getScheduler()->update(0); }

    TouchRecordingView* attachView(float width = 960, float height = 540) {
        auto* view = new TouchRecordingView(width, height);
        director()->setOpenGLView(view);
        view->release(); // the director holds it
        return view;
    }

    Console console_;
};

} // namespace ember::test
