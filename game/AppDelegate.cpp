/*
 * Sets up the game's launch. It chooses the GL buffer attributes, fixes a 960 by 540 design
 * resolution, and adds the resource search folders in their listed order. It then turns off the
 * stats display, sets a 1/60 s frame interval and runs the title scene. Launch fails, with a log
 * line, when there is no view or the title cannot be made. Going to the background stops the
 * director's animation, and coming back starts it again.
 */
#include "game/AppDelegate.h"

#include "game/MainScene.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/view/GLView.h"

const char* const AppDelegate::kSearchFolders[kSearchFolderCount] = {
    "SelectLevel", "Level_1", "Game_Level_2", "Game_Level_3", "L_6",
    "Man2",        "RenWu",   "Music",        "music_new",    "OtherLayer"};

void AppDelegate::initGLContextAttrs() {
    ember::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool AppDelegate::applicationDidFinishLaunching() {
    ember::Director* director = ember::Director::getInstance();
    ember::GLView* view = director->getOpenGLView();
    // The application shell makes the view before it launches the game; a
    // view of our own would have no surface behind it here.
    if (!view) {
        ember::log("launch: there is no GL view to draw into");
        return false;
    }
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ember::ResolutionPolicy::FIXED_HEIGHT);
    ember::FileUtils* files = ember::FileUtils::getInstance();
    // Added in array order, so a resource found in an earlier folder takes precedence over one in
    // a later folder.
    for (const char* folder : kSearchFolders)
        files->addSearchPath(folder);
    director->setDisplayStats(false);
    // 1.0 / 60 is about 0.0167 s between frames, that is 60 frames a second.
    director->setAnimationInterval(1.0 / 60);

    ember::Scene* title = MainScene::createScene();
    if (!title) {
        ember::log("launch: the title could not be made");
        return false;
    }
    // Runs only after the view, search paths and frame rate are set, so the title's first file
    // lookups already see the folders.
    director->runWithScene(title);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    ember::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    ember::Director::getInstance()->startAnimation();
}
