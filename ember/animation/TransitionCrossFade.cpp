#include "ember/animation/TransitionCrossFade.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/CallFunc.h"
#include "ember/animation/Fades.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/nodes/RenderTexture.h"

#include <cmath>
#include <new>

namespace ember {

namespace {

// A window-sized picture of scene, centred in the window; null when no
// render texture can be made.
RenderTexture* photograph(Scene* scene, const Size& window) {
    RenderTexture* picture =
        RenderTexture::create(static_cast<int>(window.width), static_cast<int>(window.height),
                              Texture2D::PixelFormat::RGBA8888, RenderTexture::DEPTH24_STENCIL8);
    if (!picture) return nullptr;
    picture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->setPosition(window.width / 2, window.height / 2);
    picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->begin();
    scene->visit();
    picture->end();
    return picture;
}

} // namespace

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
    return initAndAutorelease(new (std::nothrow) TransitionCrossFade(),
                              &TransitionCrossFade::initWithDuration, duration, scene);
}

void TransitionCrossFade::onEnter() {
    TransitionScene::onEnter();
    // A fade that would never end (or end at once) is a cut.
    if (!(duration_ > 0.0f) || !std::isfinite(duration_)) {
        cutOver();
        return;
    }

    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    const Size window = director_->getWinSize();
    RenderTexture* inPicture = layer ? photograph(inScene_, window) : nullptr;
    RenderTexture* outPicture = inPicture ? photograph(outScene_, window) : nullptr;
    if (!outPicture) {
        // Without a fade nothing would ever end the transition, and input
        // would stay off for good.
        log("TransitionCrossFade: no picture of the scenes; cutting over at once");
        cutOver();
        return;
    }

    inPicture->getSprite()->setBlendFunc(BlendFunc{1, 1});
    outPicture->getSprite()->setBlendFunc(BlendFunc::STRAIGHT_ALPHA);
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inPicture->getSprite()->setOpacity(255);
    outPicture->getSprite()->setOpacity(255);

    outPicture->getSprite()->runAction(Sequence::create(FadeTo::create(duration_, 0),
                                                        CallFunc::create([this] { hideOutShowIn(); }),
                                                        CallFunc::create([this] { finish(); }), nullptr));
    addChild(layer, 2, FADE_LAYER_TAG);
}

void TransitionCrossFade::cutOver() {
    hideOutShowIn();
    finish();
}

void TransitionCrossFade::onExit() {
    // With cleanup: a fade cut short (another scene replacing this one, or
    // the director ending) must not finish later, nor leave its sprite in
    // the action manager.
    removeChildByTag(FADE_LAYER_TAG, true);
    TransitionScene::onExit();
}

void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

} // namespace ember
