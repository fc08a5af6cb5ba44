#pragma once

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/math/Color.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/platform/ios/Device.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "host/app/PngWriter.h"
#include "host/app/ProcessState.h"
#include "host/app/Touches.h"
#include "tests/support/GLFixture.h"
#include "tests/support/PixelTarget.h"
#include "tests/support/SurfacelessView.h"
#include "tests/support/TempBundle.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ember::test {

// The test view with a real scissor, for clipping layouts: points map to
// the frame's pixels as in the platform's view.
class ScissorView : public SurfacelessView {
public:
    using SurfacelessView::SurfacelessView;
    void setScissorInPoints(float x, float y, float w, float h) override {
        GLView::setScissorInPoints(x, y, w, h);
    }
};

// Widgets and menus in a running scene of a fresh director, over a 480 x 320
// view whose design size is its frame (one point a pixel), with a fresh
// empty bundle for the images they load. Touches enter where the platform's
// view hands them on: EMEAGLView's forwarding into the GL view's touch
// handlers, then the event dispatcher. Points are given as the player sees
// them, origin bottom-left, and turned into the platform's top-left points.
class WidgetTest : public GLTest {
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        // Button titles are drawn by the platform's text service.
        Device::installServices();
        bundle_ = std::make_unique<TempBundle>();
        view_ = new ScissorView(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
        director()->setOpenGLView(view_);
        director()->setProjection(Director::PROJECTION_2D);
        dispatcher()->setEnabled(true);
        scene_ = Scene::create();
        director()->runWithScene(scene_);
        director()->mainLoop();
    }

    void TearDown() override {
        if (!bundle_) return;
        // Touch slots are process-wide: lift every finger a test left down.
        for (intptr_t id : usedIds_)
            touch(EMEAGLView::TouchPhase::Cancelled, Vec2::ZERO, id);
        view_->release();
        endFrame();
        host::ProcessState::resetAll();
        endFrame();
        bundle_.reset();
    }

    static void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    static Director* director() { return Director::getInstance(); }
    static EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // One finger at a scene point (origin bottom-left).
    void touch(EMEAGLView::TouchPhase phase, const Vec2& at, intptr_t id = 1) {
        usedIds_.insert(id);
        const host::Touch finger{id, at.x, kHeight - at.y};
        EMEAGLView::forwardTouches(view_, phase, &finger, 1, 1.0f);
    }
    void down(const Vec2& at, intptr_t id = 1) { touch(EMEAGLView::TouchPhase::Began, at, id); }
    void move(const Vec2& at, intptr_t id = 1) { touch(EMEAGLView::TouchPhase::Moved, at, id); }
    void up(const Vec2& at, intptr_t id = 1) { touch(EMEAGLView::TouchPhase::Ended, at, id); }
    void cancel(const Vec2& at, intptr_t id = 1) { touch(EMEAGLView::TouchPhase::Cancelled, at, id); }

    // One finger's way, step by step: the touch-sequence tables' rows.
    enum TouchStep { DOWN, MOVE, UP, CANCEL };
    using TouchSteps = std::vector<std::pair<TouchStep, Vec2>>;
    void play(const TouchSteps& steps) {
        for (const auto& [step, at] : steps) {
            switch (step) {
            case DOWN:
                down(at);
                break;
            case MOVE:
                move(at);
                break;
            case UP:
                up(at);
                break;
            case CANCEL:
                cancel(at);
                break;
            }
        }
    }

    // A PNG of the bundle under name, each pixel from colourAt(x, y), y = 0
    // the top row; answers name.
    std::string writePng(const std::string& name, int width, int height,
                         const std::function<Color4B(int, int)>& colourAt) const {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B c = colourAt(x, y);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        EXPECT_TRUE(host::writePng(bundle_->path(name), pixels.data(), width, height)) << name;
        return name;
    }
    std::string writePlainPng(const std::string& name, int width, int height, Color4B colour) const {
        return writePng(name, width, height, [colour](int, int) { return colour; });
    }

    // A scene-graph listener on a full-window node below everything else,
    // counting the touches that reach it.
    void listenBehind() {
        Node* back = Layer::create();
        back->setContentSize(Size(kWidth, kHeight));
        scene_->addChild(back, -100);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++behindBegan_;
            return true;
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, back);
        frame();
    }

    // One tap at a scene point; answers how many touches reached the
    // listener of listenBehind.
    int tapAndCountBehind(const Vec2& at) {
        behindBegan_ = 0;
        down(at);
        up(at);
        return behindBegan_;
    }

    // One frame of the director: the dispatcher orders scene-graph listeners
    // by the children's order as the last visit sorted it.
    static void frame() { director()->mainLoop(); }

    SurfacelessView* view_ = nullptr;
    Scene* scene_ = nullptr;
    std::unique_ptr<TempBundle> bundle_;
    std::set<intptr_t> usedIds_;
    int behindBegan_ = 0;
};

// Draws nodes into an offscreen target and keeps what was drawn. The target
// (and the projection it sets) lives only while drawing, so touches between
// renders map through the director's own projection.
class WidgetPixels {
public:
    WidgetPixels(int width, int height) : width_(width), height_(height) {
        PixelTarget probe(width, height);
        complete_ = probe.isComplete();
    }

    bool isComplete() const { return complete_; }

    // Clears to opaque black (and a zero stencil of 8 bits, for clipping
    // layouts), then draws each node at its own position.
    void render(const std::vector<Node*>& nodes) {
        PixelTarget target(width_, height_);
        GLuint depthStencil = 0;
        glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target.clear({0, 0, 0, 255});
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        Renderer* renderer = Director::getInstance()->getRenderer();
        for (Node* node : nodes)
            node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        rgba_.assign(static_cast<size_t>(width_ * height_ * 4), 0);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &depthStencil);
    }

    // x, y in pixels from the bottom-left corner.
    Rgba pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || rgba_.empty()) return {};
        const size_t at = static_cast<size_t>((y * width_ + x) * 4);
        return {rgba_[at], rgba_[at + 1], rgba_[at + 2], rgba_[at + 3]};
    }

    // The last render as a PNG in $EMBER_TEST_SHOTS (when set), for a person
    // to look at.
    void save(const std::string& name) const {
        const char* folder = std::getenv("EMBER_TEST_SHOTS");
        if (!folder || !*folder || rgba_.empty()) return;
        std::vector<uint8_t> topDown(rgba_.size());
        for (int row = 0; row < height_; ++row) {
            std::copy_n(&rgba_[static_cast<size_t>((height_ - 1 - row) * width_ * 4)], width_ * 4,
                        &topDown[static_cast<size_t>(row * width_ * 4)]);
        }
        std::filesystem::create_directories(folder);
        host::writePng(std::string(folder) + "/" + name + ".png", topDown.data(), width_, height_);
    }

private:
    int width_;
    int height_;
    bool complete_ = false;
    std::vector<uint8_t> rgba_;
};

} // namespace ember::test
