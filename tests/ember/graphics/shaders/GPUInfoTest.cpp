/*
 * Checks that gatherGPUInfo copies the current context's GL strings, limits and extension flags
 * into the Configuration singleton, and changes nothing when no context is current. SetUp and
 * TearDown destroy the singleton, so getInstance in each test builds a fresh one with no keys set.
 * Each flag is checked both through its getter and through its stored key, against a direct
 * substring search of the driver's GL_EXTENSIONS string. One test also shows that the extension
 * text still answers queries after its context is destroyed.
 */
#include "ember/graphics/shaders/GPUInfo.h"

#include "ember/foundation/config/Configuration.h"
#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

// Each test starts from a fresh configuration.
class GPUInfoTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(GPUInfoTest, GatheringWithoutAContextChangesNothing) {
    Configuration* config = Configuration::getInstance();
    gatherGPUInfo(config);
    // With no current context, no key is stored, the getters return false and zero, and nothing
    // fails.
    EXPECT_TRUE(config->getValue("gl.version").isNull());
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").isNull());
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_EQ(config->getMaxTextureSize(), 0);
}

TEST_F(GPUInfoTest, GathersTheGPUOfTheCurrentContext) {
    test::HeadlessGLContext context;
    // The test is skipped, not failed, when no headless context can be made, and the context's
    // error is reported.
    if (!context.isCurrent()) GTEST_SKIP() << context.error();

    Configuration* config = Configuration::getInstance();
    gatherGPUInfo(config);

    EXPECT_EQ(config->getValue("gl.version").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_FALSE(config->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(config->getValue("gl.renderer").asString().empty());
    EXPECT_GT(config->getMaxTextureSize(), 0);
    // The limit under the key and the getter's value must match, so both come from one query.
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), config->getMaxTextureSize());
    EXPECT_GT(config->getValue("gl.max_texture_units").asInt(), 0);
    EXPECT_EQ(config->getValue("gl.max_samples_allowed").asInt(), config->getMaxSamplesAllowed());
    // Gathering must leave no GL error behind for later code to pick up.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The driver's extension list is read directly, as the reference that each recorded flag is
    // compared with.
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    auto listed = [&](const char* name) { return extensions.find(name) != std::string::npos; };
    // key is the configuration entry, value is what the getter returns, and expected comes from
    // the reference search.
    struct Flag {
        const char* key;
        bool value;
        bool expected;
    };
    // NPOT is expected on whatever the list says. BGRA8888 passes if any one of three extension
    // names is listed, and the shareable VAO flag matches the bare substring vertex_array_object.
    const Flag flags[] = {
        {"gl.supports_ETC1", config->checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"),
         listed("GL_OES_compressed_ETC1_RGB8_texture")},
        {"gl.supports_S3TC", config->supportsS3TC(), listed("GL_EXT_texture_compression_s3tc")},
        {"gl.supports_ATITC", config->supportsATITC(), listed("GL_AMD_compressed_ATC_texture")},
        {"gl.supports_PVRTC", config->supportsPVRTC(), listed("GL_IMG_texture_compression_pvrtc")},
        {"gl.supports_NPOT", config->supportsNPOT(), true},
        {"gl.supports_BGRA8888", config->supportsBGRA8888(),
         listed("GL_IMG_texture_format_BGRA888") || listed("GL_EXT_texture_format_BGRA8888") ||
             listed("GL_APPLE_texture_format_BGRA8888")},
        {"gl.supports_discard_framebuffer", config->supportsDiscardFramebuffer(),
         listed("GL_EXT_discard_framebuffer")},
        {"gl.supports_vertex_array_object", config->supportsShareableVAO(), listed("vertex_array_object")},
    };
    for (const Flag& flag : flags) {
        EXPECT_EQ(flag.value, flag.expected) << flag.key;
        // The stored value must be a bool Value equal to the reference, not only a value the
        // getter agrees with.
        EXPECT_EQ(config->getValue(flag.key), Value(flag.expected)) << flag.key;
    }

    // Substring, not whole-word, matching; ETC stays off whatever the GL lists.
    if (listed("GL_OES_vertex_array_object")) {
        // vertex_array is only part of a listed name, yet substring matching finds it.
        EXPECT_TRUE(config->checkForGLExtension("vertex_array"));
    }
    EXPECT_FALSE(config->supportsETC());
    // A name absent from the list is reported missing.
    EXPECT_FALSE(config->checkForGLExtension("GL_EMBER_no_such_extension"));
}

TEST_F(GPUInfoTest, GPUInformationOutlivesItsContext) {
    Configuration* config = Configuration::getInstance();
    {
        test::HeadlessGLContext context;
        if (!context.isCurrent()) GTEST_SKIP() << context.error();
        // The context is destroyed at the end of this scope, right after gathering.
        gatherGPUInfo(config);
    }
    // The extension text was copied; the context that reported it is gone.
    EXPECT_TRUE(config->checkForGLExtension("GL_"));
}

} // namespace
} // namespace ember
