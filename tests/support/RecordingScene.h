#pragma once

#include "ember/graphics/nodes/Scene.h"

#include <string>
#include <vector>

namespace ember::test {

// A scene that writes its life-cycle calls and renders into a shared trace,
// as "<name>.<call>", so tests can check the order of a frame.
class RecordingScene : public Scene {
public:
    static RecordingScene* create(const std::string& name, std::vector<std::string>* trace);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void render(Renderer* renderer) override;

protected:
    RecordingScene(std::string name, std::vector<std::string>* trace);
    void record(const char* call);

private:
    std::string name_;
    std::vector<std::string>* trace_;
};

// A stand-in for a scene transition: entering it enters the scene it hands
// over, as a real transition does, and it answers that scene to the director.
class RecordingTransition : public RecordingScene {
public:
    static RecordingTransition* create(const std::string& name, Scene* incoming,
                                       std::vector<std::string>* trace);
    ~RecordingTransition() override;

    void onEnter() override;
    Scene* getTransitionIncomingScene() const override { return incoming_; }

private:
    RecordingTransition(std::string name, Scene* incoming, std::vector<std::string>* trace);
    Scene* incoming_;
};

} // namespace ember::test
