#include "host/input/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TextFieldRecorder : host::TextFieldDelegate {
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool allowEnd = true;
    size_t maxUnits = 100;

    bool textFieldShouldBeginEditing(host::TextField*) override {
        calls.push_back("begin");
        return allowBegin;
    }
    bool textFieldShouldEndEditing(host::TextField*) override {
        calls.push_back("end");
        return allowEnd;
    }
    bool textFieldShouldReturn(host::TextField*) override {
        calls.push_back("return");
        return true;
    }
    bool textFieldShouldChangeCharacters(host::TextField* field, host::TextRange range,
                                         const std::string& replacement) override {
        calls.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) +
                        " '" + replacement + "'");
        return field->textLength() - range.length + host::TextField::utf16Length(replacement) <= maxUnits;
    }
};

TEST(TextFieldTest, TheFocusIsAskedForAndOneFieldHoldsIt) {
    host::TextField a({0, 0, 100, 30}), b({0, 40, 100, 30});
    TextFieldRecorder delegate;
    a.setDelegate(&delegate);
    EXPECT_FALSE(a.becomeFirstResponder()) << "not shown";
    a.addToView();
    b.addToView();
    delegate.allowBegin = false;
    EXPECT_FALSE(a.becomeFirstResponder());
    delegate.allowBegin = true;
    ASSERT_TRUE(a.becomeFirstResponder());
    EXPECT_EQ(host::TextField::firstResponder(), &a);
    delegate.allowEnd = false;
    EXPECT_FALSE(b.becomeFirstResponder()) << "a keeps it";
    delegate.allowEnd = true;
    EXPECT_TRUE(b.becomeFirstResponder());
    EXPECT_FALSE(a.isFirstResponder());
    b.removeFromSuperview();
    EXPECT_EQ(host::TextField::firstResponder(), nullptr);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"begin", "begin", "end", "end"}));
}

TEST(TextFieldTest, TypingAsksFirstAndCountsInUtf16Units) {
    host::TextField field({0, 0, 100, 30});
    TextFieldRecorder delegate;
    field.setDelegate(&delegate);
    int changes = 0;
    field.setEditingChanged([&] { ++changes; });
    field.insertText("门");
    field.insertText("😀");        // two UTF-16 units
    field.insertText("\xC3\x28"); // invalid UTF-8: ignored
    EXPECT_EQ(field.text(), "门😀");
    EXPECT_EQ(field.textLength(), 3u);
    field.deleteBackward();
    field.deleteBackward();
    field.deleteBackward(); // nothing left
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"change 0+0 '门'", "change 1+0 '😀'", "change 1+2 ''",
                                                        "change 0+1 ''"}));
    EXPECT_EQ(changes, 4);
    delegate.maxUnits = 2;
    field.insertText("ab");
    field.insertText("c");
    EXPECT_EQ(field.text(), "ab");
    field.returnKey();
    EXPECT_EQ(delegate.calls.back(), "return");
}

TEST(TextFieldTest, ACallbackMayDestroyTheField) {
    auto field = std::make_unique<host::TextField>(host::TextField::Rect{0, 0, 100, 30});
    field->addToView();
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setEditingChanged([&] { field.reset(); });
    field->insertText("x");
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(host::TextField::firstResponder(), nullptr);
}

} // namespace
