/*
 * Makes an autoreleased controller that keeps one reference to the platform view and accepts only
 * the two landscape orientations. After a rotation it looks up the director's GL view and passes
 * the new pixel size of its platform view to the application.
 */
#include "app/ios/RootViewController.h"

#include "ember/graphics/director/Director.h"
#include "ember/graphics/view/GLView.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMEAGLView.h"

#include <new>

RootViewController* RootViewController::create() {
    // With nothrow, a failed allocation gives null, which is returned without being autoreleased.
    RootViewController* controller = new (std::nothrow) RootViewController();
    if (controller) controller->autorelease();
    return controller;
}

RootViewController::~RootViewController() {
    // Gives up the reference that setView took.
    ember::safeRelease(view_);
}

void RootViewController::setView(ember::EMEAGLView* view) {
    ember::safeAssign(view_, view);
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == 3 || orientation == 4;
}

void RootViewController::didRotateFromInterfaceOrientation(int) {
    ember::GLView* glView = ember::Director::getInstance()->getOpenGLView();
    // Before the director has a GL view, or without a platform view or application, the rotation
    // is ignored.
    if (!glView) return;
    auto* platformView = static_cast<ember::EMEAGLView*>(glView->getEAGLView());
    ember::Application* app = ember::Application::getInstance();
    if (platformView && app)
        app->applicationScreenSizeChanged(platformView->getWidth(), platformView->getHeight());
}
