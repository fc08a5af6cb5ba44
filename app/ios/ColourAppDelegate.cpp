/*
 * Builds a scene holding one colour layer that fills the view's frame, and steps through the
 * kColours table on each finished touch, wrapping to the start. showColour is the one place the
 * current colour changes: it records the index, tints the layer and sets the GL clear colour to
 * match. It reads layer_, so it must only run after applicationDidFinishLaunching has created the
 * layer.
 */
#include "app/ios/ColourAppDelegate.h"

#include "ember/foundation/director/Director.h"
#include "ember/foundation/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/view/GLView.h"

#include <GLES2/gl2.h>

const ember::Color4B ColourAppDelegate::kColours[kColourCount] = {
    ember::Color4B(200, 40, 40, 255),
    ember::Color4B(40, 160, 60, 255),
    ember::Color4B(40, 70, 200, 255),
    ember::Color4B(230, 200, 40, 255),
};

void ColourAppDelegate::initGLContextAttrs() {
    ember::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool ColourAppDelegate::applicationDidFinishLaunching() {
    ember::Director* director = ember::Director::getInstance();
    ember::GLView* view = director->getOpenGLView();
    if (!view) return false;
    const ember::Size frame = view->getFrameSize();
    // The design size equals the frame size, so SHOW_ALL scales by 1 and one design point is one
    // frame point.
    view->setDesignResolutionSize(frame.width, frame.height, ember::ResolutionPolicy::SHOW_ALL);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    ember::Scene* scene = ember::Scene::create();
    layer_ = ember::LayerColor::create(kColours[0], frame.width, frame.height);
    // layer_ may already be set when only the scene failed; the launch still reports failure.
    if (!scene || !layer_) return false;
    scene->addChild(layer_);

    auto* listener = ember::EventListenerTouchOneByOne::create();
    // Returning true claims the touch; without it onTouchEnded is never called for that touch.
    listener->onTouchBegan = [](ember::Touch*, ember::Event*) { return true; };
    listener->onTouchEnded = [this](ember::Touch*, ember::Event*) {
        ++taps_;
        // The index wraps by modulo: with kColourCount 4, a tap on index 3 gives (3 + 1) % 4 = 0.
        showColour((colourIndex_ + 1) % kColourCount);
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer_);

    showColour(0);
    director->runWithScene(scene);
    return true;
}

void ColourAppDelegate::applicationDidEnterBackground() {
    ember::Director::getInstance()->stopAnimation();
}

void ColourAppDelegate::applicationWillEnterForeground() {
    ember::Director::getInstance()->startAnimation();
}

// The caller keeps index within 0 to kColourCount - 1; the table is read without a bounds check.
void ColourAppDelegate::showColour(int index) {
    colourIndex_ = index;
    const ember::Color4B& colour = kColours[index];
    layer_->setColor(ember::Color3B(colour.r, colour.g, colour.b));
    // The backdrop matches the layer, so the colour fills the frame whether
    // or not the layer itself is drawn.
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
}
