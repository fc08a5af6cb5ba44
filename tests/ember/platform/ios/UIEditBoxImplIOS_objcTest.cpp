#include "ember/platform/ios/UIEditBoxImplIOS_objc.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/ScriptEngineManager.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "host/app/ProcessState.h"
#include "tests/support/CountedRef.h"
#include "tests/support/HeadlessGLContext.h"
#include "tests/support/SurfacelessView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ember {
namespace {

std::vector<std::string>* g_log = nullptr;

struct Box : UIEditBoxImplIOS_objc::EditBox, UIEditBoxImplIOS_objc::Delegate {
    UIEditBoxImplIOS_objc::Delegate* getDelegate() const override {
        return withDelegate ? const_cast<Box*>(this) : nullptr;
    }
    Ref* getEditBoxNode() const override { return node; }
    int getScriptHandler() const override { return handler; }
    int getMaxLength() const override { return maxLength; }
    std::string getText() const override { return impl ? impl->textField()->text() : ""; }
    void editingWillEnd() override { g_log->push_back("will end"); }
    void editingDidEnd() override { g_log->push_back("did end"); }

    void editBoxEditingDidBegin(Ref*) override {
        g_log->push_back("delegate began");
        if (onBegan) onBegan();
    }
    void editBoxEditingDidEnd(Ref*) override { g_log->push_back("delegate ended"); }
    void editBoxTextChanged(Ref*, const std::string& text) override {
        g_log->push_back("delegate changed " + text);
    }
    void editBoxReturn(Ref*) override { g_log->push_back("delegate return"); }

    Ref* node = nullptr;
    int handler = 0;
    int maxLength = -1;
    bool withDelegate = true;
    UIEditBoxImplIOS_objc* impl = nullptr;
    std::function<void()> onBegan;
};

struct Scripts : ScriptEngineProtocol {
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(ScriptEvent* event) override {
        auto* data = static_cast<CommonScriptData*>(event->data);
        g_log->push_back("script " + std::to_string(static_cast<int>(event->type)) + " " + data->eventName +
                         " " + std::to_string(data->handler));
        return 0;
    }
};

class UIEditBoxImplIOS_objcTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log_; }
    void TearDown() override {
        ScriptEngineManager::destroyInstance();
        g_log = nullptr;
    }
    std::vector<std::string> log_;
};

TEST_F(UIEditBoxImplIOS_objcTest, TheFieldStartsHiddenAndEditingReachesDelegateAndScripts) {
    Box box;
    box.handler = 7;
    test::CountedRef node;
    box.node = &node;
    auto impl = std::make_unique<UIEditBoxImplIOS_objc>(Rect(10, 20, 300, 60), &box);
    box.impl = impl.get();
    host::TextField* field = impl->textField();
    EXPECT_TRUE(field->hidden());
    EXPECT_FLOAT_EQ(field->fontSize(), 40.0f);
    EXPECT_EQ(field->textColorRGBA(), 0xFFFFFFFFu);
    EXPECT_FALSE(field->bordered());
    impl->setPosition(Vec2(5, 6));
    impl->setContentSize(Size(100, 30));
    EXPECT_TRUE(field->frame() == (host::TextField::Rect{5, 6, 100, 30}));

    ScriptEngineManager::getInstance()->setScriptEngine(new Scripts());
    impl->openKeyboard();
    EXPECT_TRUE(impl->isEditState());
    EXPECT_TRUE(field->isFirstResponder());
    field->insertText("门");
    field->returnKey(); // resigns: editing ends
    EXPECT_FALSE(impl->isEditState());
    EXPECT_FALSE(field->isFirstResponder());
    impl->closeKeyboard();
    EXPECT_FALSE(field->isInView());
    EXPECT_EQ(log_,
              (std::vector<std::string>{"delegate began", "script 9 began 7", "delegate changed 门",
                                        "script 9 changed 7", "will end", "delegate ended", "delegate return",
                                        "script 9 ended 7", "script 9 return 7", "did end"}));
}

TEST_F(UIEditBoxImplIOS_objcTest, TheMaximumLengthCountsWhatAChangeWouldLeave) {
    Box box;
    box.withDelegate = false;
    box.maxLength = 10;
    UIEditBoxImplIOS_objc impl(Rect(0, 0, 100, 30), &box);
    impl.textField()->setText("12345678");
    EXPECT_FALSE(impl.textFieldShouldChangeCharacters(impl.textField(), {8, 0}, "abc"));
    EXPECT_TRUE(impl.textFieldShouldChangeCharacters(impl.textField(), {3, 1}, "ab"));
    EXPECT_TRUE(impl.textFieldShouldChangeCharacters(impl.textField(), {0, 8}, ""));
    box.maxLength = -1;
    EXPECT_TRUE(impl.textFieldShouldChangeCharacters(impl.textField(), {8, 0}, std::string(100, 'x')));
    // Typing goes through the same check.
    box.maxLength = 9;
    impl.textField()->insertText("x");
    impl.textField()->insertText("y");
    EXPECT_EQ(impl.textField()->text(), "12345678x");
}

TEST_F(UIEditBoxImplIOS_objcTest, ADelegateMayDestroyTheImplementationWhileEditingBegins) {
    Box box;
    auto impl = std::make_unique<UIEditBoxImplIOS_objc>(Rect(0, 0, 100, 30), &box);
    box.onBegan = [&] { impl.reset(); };
    box.handler = 3;
    ScriptEngineManager::getInstance()->setScriptEngine(new Scripts());
    impl->openKeyboard();
    EXPECT_EQ(impl, nullptr);
    EXPECT_EQ(log_, std::vector<std::string>{"delegate began"});
    EXPECT_EQ(host::TextField::firstResponder(), nullptr);
}

TEST(UICustomUITextFieldTest, TextIsInsetByFiveDesignPoints) {
    test::HeadlessGLContext context;
    if (!context.isCurrent()) GTEST_SKIP() << context.error();
    UICustomUITextField field(host::TextField::Rect{0, 0, 200, 50});
    EXPECT_TRUE(field.textRectForBounds(field.bounds()) == (host::TextField::Rect{5, 5, 190, 40}));
    auto* view = new test::SurfacelessView(1920, 1080, ResolutionPolicy::EXACT_FIT);
    view->setDesignResolutionSize(960, 540, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view);
    view->release();
    EXPECT_TRUE(field.editingRectForBounds(field.bounds()) == (host::TextField::Rect{10, 10, 180, 30}));
    host::ProcessState::resetAll();
}

} // namespace
} // namespace ember
