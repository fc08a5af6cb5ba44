#pragma once

#include "ember/graphics/actions/ActionInterval.h"

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace ember::test {

// What a set of probe actions saw: their steps as "name@progress", stops as
// "name stop", destructions as "name gone".
struct ProbeJournal {
    std::vector<std::string> events;
    std::vector<float> progress;
};

// An interval action that writes to a journal and can run a hook inside its
// update, where real actions call back into the manager.
class ProbeAction : public ActionInterval {
public:
    static ProbeAction* create(const std::string& name, float duration, ProbeJournal* journal) {
        auto* action = new (std::nothrow) ProbeAction(name, journal);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    ~ProbeAction() override { journal_->events.push_back(name_ + " gone"); }

    void update(float progress) override {
        char text[32];
        std::snprintf(text, sizeof(text), "@%g", progress);
        journal_->events.push_back(name_ + text);
        journal_->progress.push_back(progress);
        // A copy: the hook may replace itself.
        std::function<void(ProbeAction*)> run = hook;
        if (run) run(this);
    }

    void stop() override {
        journal_->events.push_back(name_ + " stop");
        ActionInterval::stop();
        std::function<void(ProbeAction*)> run = stopHook;
        if (run) run(this);
    }

    std::function<void(ProbeAction*)> hook;
    // Runs at the end of stop(), where a finished action may call back too.
    std::function<void(ProbeAction*)> stopHook;

private:
    ProbeAction(const std::string& name, ProbeJournal* journal) : name_(name), journal_(journal) {}

    std::string name_;
    ProbeJournal* journal_;
};

} // namespace ember::test
