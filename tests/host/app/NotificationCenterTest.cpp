/*
 * Tests NotificationCenter, which calls the observers of a posted name in registration order with
 * the name and the posted object, an observer under the empty name hearing every post; it also
 * checks that assertionFailure ends the process with its description.
 */
#include "host/app/NotificationCenter.h"

#include "host/app/Assertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(NotificationCenterTest, ObserversOfANameHearItInRegistrationOrder) {
    NotificationCenter center;
    std::vector<std::string> heard;
    int object = 0;
    center.addObserver("kAEN_BadAlContext", [&](const std::string& name, void* sent) {
        heard.push_back("first:" + name);
        EXPECT_EQ(sent, &object);
    });
    center.addObserver("other", [&](const std::string&, void*) { heard.push_back("other"); });
    // Registered under the empty name, so it hears this post too, while the "other" observer is
    // not called.
    center.addObserver("", [&](const std::string& name, void*) { heard.push_back("all:" + name); });
    center.post("kAEN_BadAlContext", &object);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:kAEN_BadAlContext", "all:kAEN_BadAlContext"}));
}

TEST(NotificationCenterTest, ChangesMadeByACallbackDoNotDisturbTheRunningPost) {
    NotificationCenter center;
    std::vector<std::string> heard;
    NotificationCenter::Token second = 0;
    center.addObserver("n", [&](const std::string&, void*) {
        heard.push_back("first");
        // The removal takes effect at once, so "second" is skipped in this post, while the
        // observer added next waits for the following post; second holds the real token by the
        // time the post runs.
        center.removeObserver(second);
        center.addObserver("n", [&](const std::string&, void*) { heard.push_back("added"); });
    });
    second = center.addObserver("n", [&](const std::string&, void*) { heard.push_back("second"); });
    center.post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    heard.clear();
    // In this post "first" removes the already removed token again without harm and adds another
    // observer, which this post does not reach.
    center.post("n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "added"}));
}

TEST(AssertionDeathTest, StopsTheProgramWithTheDescription) {
    EXPECT_DEATH(assertionFailure("Can't create default frame buffer"),
                 "Assertion failure: Can't create default frame buffer");
}

} // namespace
} // namespace host
