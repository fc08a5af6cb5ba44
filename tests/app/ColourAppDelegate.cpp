/*
 * Builds one scene whose colour layer, and the GL clear colour behind it, change in turn on each
 * tap, with five still discs and one sliding disc drawn from a texture made in code.
 * applicationDidFinishLaunching needs an existing GL view. It sizes the design resolution to the
 * frame, creates layer_, adds the sprites, ties a touch listener to layer_, then calls
 * showColour(0) before running the scene. The touch handler and showColour share colourIndex_,
 * taps_ and the last tap points, which the getters expose.
 */
#include "tests/app/ColourAppDelegate.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/MoveBy.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/graphics/view/GLView.h"

#include <GLES2/gl2.h>

#include <vector>

// The order here is the tap order: index 0 shows at launch, and index 3 wraps back to 0.
const ember::Color4B ColourAppDelegate::kColours[kColourCount] = {
    ember::Color4B(200, 40, 40, 255),
    ember::Color4B(40, 160, 60, 255),
    ember::Color4B(40, 70, 200, 255),
    ember::Color4B(230, 200, 40, 255),
};

namespace {

constexpr int kDiscSize = 48;

// A white disc with a dark rim, premultiplied, drawn in code: the stand-in has
// no resource bundle to load images from.
ember::Texture2D* discTexture() {
    std::vector<unsigned char> pixels(kDiscSize * kDiscSize * 4, 0);
    // For size 48 the centre is 23.5. Pixels with squared distance over 23.5² stay all zero
    // (transparent), and the outer band beyond 19.5² is the rim: pixel (4, 23) gives 19.5² + 0.5²
    // = 380.5, just over 380.25, so it gets shade 60.
    const float centre = (kDiscSize - 1) / 2.0f;
    for (int y = 0; y < kDiscSize; ++y) {
        for (int x = 0; x < kDiscSize; ++x) {
            const float dx = x - centre;
            const float dy = y - centre;
            const float distance = dx * dx + dy * dy;
            if (distance > centre * centre) continue;
            const unsigned char shade = distance > (centre - 4) * (centre - 4) ? 60 : 250;
            unsigned char* pixel = &pixels[(y * kDiscSize + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = 255;
        }
    }
    // The image is released on both paths; nullptr comes back when the raw data is refused, and
    // addSprites then adds nothing.
    auto* image = new ember::Image();
    ember::Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kDiscSize, kDiscSize, 8,
                               true)) {
        texture = ember::Director::getInstance()->getTextureCache()->addImage(image, "/stand-in-disc");
    }
    image->release();
    return texture;
}

// A row of still discs and one that slides back and forth above them, clear of
// the frame's corners and centre.
void addSprites(ember::Scene* scene, const ember::Size& frame) {
    ember::Texture2D* texture = discTexture();
    if (!texture) return;
    for (int i = 0; i < 5; ++i) {
        ember::Sprite* disc = ember::Sprite::createWithTexture(texture);
        // The discs sit at sixths of the width: a 960-wide frame puts them at 160, 320, 480, 640
        // and 800.
        disc->setPosition(ember::Vec2(frame.width * (i + 1) / 6, frame.height / 4));
        scene->addChild(disc);
    }
    ember::Sprite* slider = ember::Sprite::createWithTexture(texture);
    // The slider starts at a quarter of the width and travels half of it each way in 2 s, so it
    // spans 1/4 to 3/4.
    slider->setPosition(ember::Vec2(frame.width / 4, frame.height * 3 / 4));
    const ember::Vec2 travel(frame.width / 2, 0);
    auto* there = ember::MoveBy::create(2.0f, travel);
    auto* back = ember::MoveBy::create(2.0f, ember::Vec2(-travel.x, 0));
    slider->runAction(ember::RepeatForever::create(ember::Sequence::create(there, back, nullptr)));
    scene->addChild(slider);
}

} // namespace

void ColourAppDelegate::initGLContextAttrs() {
    ember::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool ColourAppDelegate::applicationDidFinishLaunching() {
    ember::Director* director = ember::Director::getInstance();
    ember::GLView* view = director->getOpenGLView();
    // Without a view there is no frame size to lay out against, so the launch fails.
    if (!view) return false;
    const ember::Size frame = view->getFrameSize();
    view->setDesignResolutionSize(frame.width, frame.height, ember::ResolutionPolicy::SHOW_ALL);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    ember::Scene* scene = ember::Scene::create();
    layer_ = ember::LayerColor::create(kColours[0], frame.width, frame.height);
    if (!scene || !layer_) return false;
    scene->addChild(layer_);
    addSprites(scene, frame);

    auto* listener = ember::EventListenerTouchOneByOne::create();
    // Returning true claims the touch; without it onTouchEnded would not be called.
    listener->onTouchBegan = [](ember::Touch*, ember::Event*) { return true; };
    listener->onTouchEnded = [this](ember::Touch* touch, ember::Event*) {
        ++taps_;
        lastTapStart_ = touch->getStartLocation();
        lastTap_ = touch->getLocation();
        showColour((colourIndex_ + 1) % kColourCount);
    };
    // The listener follows layer_'s place in the scene graph.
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

// index must be within 0..kColourCount-1, and layer_ must already exist, so this runs only after
// the launch created it.
void ColourAppDelegate::showColour(int index) {
    colourIndex_ = index;
    const ember::Color4B& colour = kColours[index];
    layer_->setColor(ember::Color3B(colour.r, colour.g, colour.b));
    // The backdrop matches the layer, so the colour fills the frame whether
    // or not the layer itself is drawn.
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
}
