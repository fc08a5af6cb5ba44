#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "host/clock/Clock.h"
#include "host/clock/VirtualClock.h"

#include <gtest/gtest.h>

namespace ember::test {

// Ends the director as a program's end would, with the autoreleased objects
// and the configuration it leaves behind, so the next test starts afresh.
inline void purgeDirectorAndConfiguration() {
    Director::getInstance()->purgeDirector();
    PoolManager::getInstance()->getCurrentPool()->clear();
    Configuration::destroyInstance();
}

// A fresh director on a virtual clock (no GL), purged after each test.
class FreshDirectorTest : public ::testing::Test {
protected:
    void SetUp() override { host::Clock::install(&clock_); }

    void TearDown() override {
        purgeDirectorAndConfiguration();
        host::Clock::install(nullptr);
    }

    static Director* director() { return Director::getInstance(); }

    host::VirtualClock clock_;
};

} // namespace ember::test
