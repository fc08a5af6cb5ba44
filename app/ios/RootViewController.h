#pragma once

#include "ember/foundation/base/Ref.h"

namespace ember {
class EMEAGLView;
}

// Governs rotation and the status bar, and holds the GL view on screen.
class RootViewController : public ember::Ref {
public:
    // Interface orientations: 1 portrait, 2 upside down, 3 landscape right,
    // 4 landscape left.
    static constexpr unsigned kSupportedOrientationsMask = 26; // portrait and both landscapes

    static RootViewController* create();
    ~RootViewController() override;

    // Retains the view.
    void setView(ember::EMEAGLView* view);
    ember::EMEAGLView* getView() const { return view_; }

    // Asked by systems before 6.0: only the two landscape orientations.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    unsigned supportedInterfaceOrientations() const { return kSupportedOrientationsMask; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    // Tells the application the platform view's new size in pixels.
    void didRotateFromInterfaceOrientation(int fromOrientation);

private:
    RootViewController() = default;

    ember::EMEAGLView* view_ = nullptr;
};
