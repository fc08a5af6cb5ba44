#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Camera.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/view/GLView.h"
#include "host/app/ProcessState.h"
#include "tests/support/SurfacelessView.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace ember::test {

// A node that writes "name@camera" to a journal when drawn (the visiting
// camera's name, or "none"), and keeps the model-view matrix and the
// director's projection top of its last draw.
class ViewProbe : public Node {
public:
    static ViewProbe* create(const std::string& name, std::vector<std::string>* journal) {
        auto* probe = new (std::nothrow) ViewProbe(journal);
        probe->setName(name);
        probe->autorelease();
        return probe;
    }

    void draw(Renderer*, const Mat4& transform, uint32_t) override {
        const Camera* camera = Camera::getVisitingCamera();
        if (journal_)
            journal_->push_back(getName() + "@" + (camera ? camera->getName() : std::string("none")));
        modelView = transform;
        projection = Director::getInstance()->getMatrix(MatrixStackKind::PROJECTION);
    }

    Mat4 modelView;
    Mat4 projection;

private:
    explicit ViewProbe(std::vector<std::string>* journal) : journal_(journal) {}
    std::vector<std::string>* journal_;
};

// Tests of nodes laid out in a 960x540 design window. Scenes and cameras must
// be made after SetUp: a camera made without a window size is meaningless.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = new test::SurfacelessView(960, 540, ResolutionPolicy::EXACT_FIT);
        // Attaching a view would enable it; the projection event needs it.
        director()->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override {
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
        view_->release();
    }

    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    static Director* director() { return Director::getInstance(); }

private:
    test::SurfacelessView* view_ = nullptr;
};

} // namespace ember::test
