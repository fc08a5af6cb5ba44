/*
 * Tests loading the SDL window library at run time: every entry point resolved, errors that name
 * the file or the missing symbols, and a surface that falls back to headless when the library
 * cannot be loaded.
 */
#include "host/app/GLSurface.h"
#include "host/app/SdlLibrary.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

constexpr const char* kMissing = "libmorvane-test-no-such-sdl.so.0";

TEST(SdlLibraryTest, OpensTheWindowLibraryWithEveryEntryPoint) {
    std::string error;
    const SdlLibrary* sdl = loadSdl(&error);
    ASSERT_NE(sdl, nullptr) << error;
    EXPECT_EQ(loadedSdl(), sdl);
#define EXPECT_RESOLVED(name) EXPECT_NE(sdl->name, nullptr) << #name;
    // The list macro applies the check to each entry point it names; GetWindowWMInfo is checked on
    // its own.
    HOST_SDL_FUNCTIONS(EXPECT_RESOLVED)
    EXPECT_RESOLVED(GetWindowWMInfo)
#undef EXPECT_RESOLVED
}

TEST(SdlLibraryTest, AMissingLibraryIsReportedByName) {
    std::string error;
    EXPECT_EQ(testing::loadSdlFrom(kMissing, &error), nullptr);
    // rfind from position 0 checks that the error starts with this text.
    EXPECT_EQ(error.rfind(std::string("cannot load ") + kMissing, 0), 0u) << error;
    // A library without SDL's entry points is refused, not half used.
    error.clear();
    // libz loads but has no SDL_ symbols, so it is refused.
    EXPECT_EQ(testing::loadSdlFrom("libz.so.1", &error), nullptr);
    EXPECT_NE(error.find("has no SDL_"), std::string::npos) << error;
}

TEST(SdlLibraryTest, AWindowWithoutTheLibraryFallsBackToHeadless) {
    // A display is named, but the window library cannot be loaded.
    testing::ScopedEnv wayland("WAYLAND_DISPLAY", "morvane-test-display");
    testing::setSdlLibraryFile(kMissing);
    std::string error;
    std::string why;
    std::unique_ptr<GLSurface> surface = createGLSurface(false, 96, 64, &error, &why);
    // The library file is restored before any ASSERT can return early from the test.
    testing::setSdlLibraryFile(nullptr);
    ASSERT_NE(surface, nullptr) << error;
    EXPECT_TRUE(surface->isHeadless());
    EXPECT_EQ(surface->getWidth(), 96);
    EXPECT_EQ(why.rfind(std::string("no window library (cannot load ") + kMissing, 0), 0u) << why;
}

} // namespace
} // namespace host
