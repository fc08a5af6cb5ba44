#pragma once

#include "ember/graphics/director/Director.h"
#include "host/app/ProcessState.h"
#include "host/clock/Clock.h"
#include "host/clock/VirtualClock.h"

#include <gtest/gtest.h>

namespace ember::test {

// A fresh director on a virtual clock (no GL); the process state is reset
// after each test.
class FreshDirectorTest : public ::testing::Test {
protected:
    void SetUp() override { host::Clock::install(&clock_); }

    void TearDown() override { host::ProcessState::resetAll(); }

    static Director* director() { return Director::getInstance(); }

    host::VirtualClock clock_;
};

} // namespace ember::test
