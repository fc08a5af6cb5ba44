/*
 * Tests xErrorSaysWindowGone, which decides from an X error code, the resource the error names,
 * the watched window and the server's first GLX error number whether the error means the watched
 * window is gone.
 */
#include "host/app/XDisplayWatch.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// X's core error numbers, and a server's first GLX error number (Xvfb's).
constexpr int kBadValue = 2;
constexpr int kBadWindow = 3;
constexpr int kBadMatch = 8;
constexpr int kBadDrawable = 9;
constexpr int kGlx = 158;
// Two different ids: the watched window and some other resource.
constexpr unsigned long kWindow = 0x200006;
constexpr unsigned long kOther = 0x400001;

TEST(XDisplayWatchTest, OnlyErrorsThatTheWindowIsGoneCountAsItsDestruction) {
    struct Case {
        const char* what;
        int errorCode;
        unsigned long resource;
        unsigned long window;
        int glxFirstError;
        bool gone;
    };
    // Core BadWindow or BadDrawable, or GLX errors at offsets 0, 1, 2, 5, 12 and 13, count when
    // they name the watched window; offsets 5 and 11 also count when they name no resource, but
    // offset 2 does not. BadMatch, BadValue, numbers just outside GLX's range and other resources
    // do not count; a glxFirstError of -1 stops GLX numbers counting while BadWindow still does,
    // and with no window watched (0) offset 5 naming nothing does not count.
    const Case cases[] = {
        {"BadWindow about the window", kBadWindow, kWindow, kWindow, kGlx, true},
        {"BadDrawable about the window", kBadDrawable, kWindow, kWindow, kGlx, true},
        {"GLXBadContext about the window", kGlx + 0, kWindow, kWindow, kGlx, true},
        {"GLXBadContextState about the window", kGlx + 1, kWindow, kWindow, kGlx, true},
        {"GLXBadDrawable about the window", kGlx + 2, kWindow, kWindow, kGlx, true},
        {"GLXBadCurrentWindow about the window", kGlx + 5, kWindow, kWindow, kGlx, true},
        {"GLXBadWindow about the window", kGlx + 12, kWindow, kWindow, kGlx, true},
        {"GLXBadProfileARB about the window", kGlx + 13, kWindow, kWindow, kGlx, true},
        {"GLXBadCurrentWindow naming nothing", kGlx + 5, 0, kWindow, kGlx, true},
        {"GLXBadCurrentDrawable naming nothing", kGlx + 11, 0, kWindow, kGlx, true},
        {"GLXBadDrawable naming nothing", kGlx + 2, 0, kWindow, kGlx, false},
        {"BadWindow about another window", kBadWindow, kOther, kWindow, kGlx, false},
        {"BadDrawable about another drawable", kBadDrawable, kOther, kWindow, kGlx, false},
        {"GLXBadDrawable about another drawable", kGlx + 2, kOther, kWindow, kGlx, false},
        {"BadMatch about the window", kBadMatch, kWindow, kWindow, kGlx, false},
        {"BadValue whose value is the window's id", kBadValue, kWindow, kWindow, kGlx, false},
        {"the error after GLX's last", kGlx + 14, kWindow, kWindow, kGlx, false},
        {"the error before GLX's first", kGlx - 1, kWindow, kWindow, kGlx, false},
        {"a GLX number on a server without GLX", kGlx + 2, kWindow, kWindow, -1, false},
        {"BadWindow about the window on a server without GLX", kBadWindow, kWindow, kWindow, -1, true},
        {"no window watched", kGlx + 5, 0, 0, kGlx, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xErrorSaysWindowGone(c.errorCode, c.resource, c.window, c.glxFirstError), c.gone) << c.what;
}

} // namespace
} // namespace host
