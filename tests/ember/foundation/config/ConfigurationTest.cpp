#include "ember/foundation/config/Configuration.h"

#include "tests/support/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

// Each test starts from a fresh singleton.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, StartsWithEngineKeysAndNoGPUInformation) {
    Configuration* config = Configuration::getInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config, Configuration::getInstance());

    EXPECT_EQ(config->getValue("ember.version").asString(), "ember 3.5");
    EXPECT_EQ(config->getValue("ember.compiled_with_profiler"), Value(false));
    EXPECT_EQ(config->getValue("ember.compiled_with_gl_state_cache"), Value(true));
    EXPECT_EQ(config->getValue("ember.build_type"), Value("RELEASE"));
    EXPECT_TRUE(config->getValue("gl.vendor").isNull());

    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsShareableVAO());
    EXPECT_EQ(config->getMaxDirectionalLightCount(), 1);
    EXPECT_EQ(config->getMaxPointLightCount(), 1);
    EXPECT_EQ(config->getMaxSpotLightCount(), 1);
    // No extension text yet: not even the empty name matches.
    EXPECT_FALSE(config->checkForGLExtension(""));
}

TEST_F(ConfigurationTest, AbsentKeysGiveTheDefault) {
    Configuration* config = Configuration::getInstance();
    EXPECT_EQ(config->getValue("ember.fps", Value(60)).asInt(), 60);
    EXPECT_EQ(config->getValue("ember.gl.projection", Value("3d")).asString(), "3d");
    EXPECT_TRUE(config->getValue("ember.display_fps").isNull());
}

TEST_F(ConfigurationTest, SetValueIsReadBackUntilTheSingletonGoes) {
    Configuration::getInstance()->setValue("ember.fps", Value(30));
    EXPECT_EQ(Configuration::getInstance()->getValue("ember.fps", Value(60)).asInt(), 30);

    Configuration::destroyInstance();
    EXPECT_EQ(Configuration::getInstance()->getValue("ember.fps", Value(60)).asInt(), 60);
}

TEST_F(ConfigurationTest, DefaultOutlivesTheCallersTemporary) {
    // The answer is a copy: a default built in the call stays readable after
    // the call, even when the caller keeps only a reference.
    const Value& answer = Configuration::getInstance()->getValue("absent", Value(std::string(100, 'x')));
    EXPECT_EQ(answer.asString(), std::string(100, 'x'));
}

TEST_F(ConfigurationTest, InfoDescribesTheWholeMap) {
    std::string info = Configuration::getInstance()->getInfo();
    EXPECT_EQ(info.rfind("\n{\n", 0), 0u) << info;
    EXPECT_NE(info.find("\tember.version: ember 3.5\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\tember.build_type: RELEASE\n"), std::string::npos) << info;
    EXPECT_EQ(info.substr(info.size() - 2), "}\n");
}

TEST_F(ConfigurationTest, GatheringWithoutAContextChangesNothing) {
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();
    EXPECT_TRUE(config->getValue("gl.version").isNull());
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").isNull());
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_EQ(config->getMaxTextureSize(), 0);
}

TEST_F(ConfigurationTest, GathersTheGPUOfTheCurrentContext) {
    test::HeadlessGLContext context;
    if (!context.isCurrent()) GTEST_SKIP() << context.error();

    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();

    EXPECT_EQ(config->getValue("gl.version").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_FALSE(config->getValue("gl.vendor").asString().empty());
    EXPECT_FALSE(config->getValue("gl.renderer").asString().empty());
    EXPECT_GT(config->getMaxTextureSize(), 0);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), config->getMaxTextureSize());
    EXPECT_GT(config->getValue("gl.max_texture_units").asInt(), 0);
    EXPECT_EQ(config->getValue("gl.max_samples_allowed").asInt(), config->getMaxSamplesAllowed());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    auto listed = [&](const char* name) { return extensions.find(name) != std::string::npos; };
    struct Flag {
        const char* key;
        bool value;
        bool expected;
    };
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
        EXPECT_EQ(config->getValue(flag.key), Value(flag.expected)) << flag.key;
    }

    // Substring, not whole-word, matching; ETC stays off whatever the GL lists.
    if (listed("GL_OES_vertex_array_object")) {
        EXPECT_TRUE(config->checkForGLExtension("vertex_array"));
    }
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->checkForGLExtension("GL_EMBER_no_such_extension"));
}

TEST_F(ConfigurationTest, GPUInformationOutlivesItsContext) {
    Configuration* config = Configuration::getInstance();
    {
        test::HeadlessGLContext context;
        if (!context.isCurrent()) GTEST_SKIP() << context.error();
        config->gatherGPUInfo();
    }
    // The extension text was copied; the context that reported it is gone.
    EXPECT_TRUE(config->checkForGLExtension("GL_"));
}

} // namespace
} // namespace ember
