#pragma once

#include "ember/graphics/nodes/Layer.h"

namespace ember {
class Label;
class Menu;
class MenuItemImage;
class Ref;
class Scene;
class Sprite;
namespace ui {
class Button;
}
} // namespace ember

// The title screen: the cover picture, a menu (start, rate, share, reset and
// the music toggle), the reset confirmation with its yes and no buttons, and
// the notice that the reset is done (or that it could not be saved).
class MainScene : public ember::Layer {
public:
    static constexpr const char* kMusicFile = "sound/bg.mp3";
    static constexpr const char* kMusicOnImage = "UI/sy.png";
    static constexpr const char* kMusicOffImage = "UI/jy.png";
    static constexpr const char* kResetDoneText = "重置成功";
    static constexpr const char* kResetFailedText = "重置失败，存档未改变";
    static constexpr int kDialogZOrder = 20;
    static constexpr int kDialogButtonZOrder = 21;

    // A new scene holding a new title layer; the game's sounds are loaded
    // first (once per process).
    static ember::Scene* createScene();
    static MainScene* create();
    bool init() override;
    // A listener on the layer that claims every touch and does nothing: the
    // menu and the dialog, in front of it, see touches first.
    void addTouch();

    void onStartClicked(ember::Ref* sender);
    void onRateClicked(ember::Ref* sender);
    void onShareClicked(ember::Ref* sender);
    void onResetClicked(ember::Ref* sender);
    void onSoundClicked(ember::Ref* sender);
    void onResetNoClicked(ember::Ref* sender);
    void onResetYesClicked(ember::Ref* sender);

    // Whether the background music plays. True at every start of the
    // program (and after a reset of the process state), flipped by the
    // toggle, never saved.
    static bool isMusicOn();

    ember::Menu* getMenu() const { return menu_; }
    ember::MenuItemImage* getSoundItem() const { return soundItem; }
    ember::Sprite* getResetDialog() const { return resetDialog; }
    ember::ui::Button* getYesButton() const { return yesButton; }
    ember::ui::Button* getNoButton() const { return noButton; }
    ember::Label* getResetDoneLabel() const { return resetDoneLabel; }

protected:
    MainScene() = default;
    ~MainScene() override;

    ember::MenuItemImage* soundItem = nullptr; // owned by the menu
    ember::ui::Button* yesButton = nullptr;    // children of the layer
    ember::ui::Button* noButton = nullptr;
    ember::Sprite* resetDialog = nullptr;
    ember::Label* resetDoneLabel = nullptr;

private:
    bool buildMenu(float width, float height);
    bool buildResetDialog(float width, float height);
    void showResetDialog(bool shown);

    ember::Menu* menu_ = nullptr; // child of the layer
};
