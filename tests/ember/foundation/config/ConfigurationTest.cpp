/*
 * Checks the Configuration singleton: its engine entries at start, lookups with defaults, values
 * set at run time, the text from getInfo, and how setGPUInfo turns a GPUInfo into gl.* entries,
 * size limits and support flags. Every test starts and ends by destroying the singleton, so values
 * set in one test never reach the next.
 */
#include "ember/foundation/config/Configuration.h"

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
    // getInstance answers the same object on each call until destroyInstance.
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
    // Light limits start at 1, unlike the texture size, which starts at 0.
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
    // Without a default, an absent key answers a null Value.
    EXPECT_TRUE(config->getValue("ember.display_fps").isNull());
}

TEST_F(ConfigurationTest, SetValueIsReadBackUntilTheSingletonGoes) {
    Configuration::getInstance()->setValue("ember.fps", Value(30));
    EXPECT_EQ(Configuration::getInstance()->getValue("ember.fps", Value(60)).asInt(), 30);

    Configuration::destroyInstance();
    // The new singleton starts from the engine entries again, so 30 is gone and the default 60
    // answers.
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
    // rfind with position 0 only tests the start: the text must begin with a newline and an
    // opening brace line, list each entry tab-indented as key: value, and end with the closing
    // brace line.
    EXPECT_EQ(info.rfind("\n{\n", 0), 0u) << info;
    EXPECT_NE(info.find("\tember.version: ember 3.5\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\tember.build_type: RELEASE\n"), std::string::npos) << info;
    EXPECT_EQ(info.substr(info.size() - 2), "}\n");
}

TEST_F(ConfigurationTest, GPUInformationBecomesEntriesLimitsAndFlags) {
    Configuration* config = Configuration::getInstance();
    GPUInfo info;
    info.vendor = "Vendor";
    info.renderer = "Renderer";
    info.version = "OpenGL ES 2.0";
    info.hasExtensions = true;
    info.extensions =
        "GL_EXT_texture_compression_s3tc GL_EXT_texture_format_BGRA8888 GL_OES_vertex_array_object";
    info.maxTextureSize = 4096;
    info.maxTextureUnits = 16;
    info.maxSamples = 4;
    // The expected flags match the extension text: S3TC, BGRA8888 and shareable VAO are named in
    // it, while PVRTC, ATITC and ETC are not.
    config->setGPUInfo(info);
    info.extensions.clear(); // kept as a copy

    EXPECT_EQ(config->getValue("gl.vendor"), Value("Vendor"));
    EXPECT_EQ(config->getValue("gl.renderer"), Value("Renderer"));
    EXPECT_EQ(config->getValue("gl.version"), Value("OpenGL ES 2.0"));
    EXPECT_EQ(config->getMaxTextureSize(), 4096);
    // The texture limit is both a getter result and a gl.max_texture_size entry.
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), 4096);
    EXPECT_EQ(config->getMaxTextureUnits(), 16);
    EXPECT_EQ(config->getMaxSamplesAllowed(), 4);
    EXPECT_TRUE(config->supportsS3TC());
    EXPECT_TRUE(config->supportsBGRA8888());
    EXPECT_TRUE(config->supportsShareableVAO());
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsETC());
    // A false flag is still stored as an entry, not left absent.
    EXPECT_EQ(config->getValue("gl.supports_PVRTC"), Value(false));
    // Substring, not whole-word, matching.
    EXPECT_TRUE(config->checkForGLExtension("vertex_array"));

    GPUInfo none;
    // A default GPUInfo replaces the earlier one: the extension text is emptied and the S3TC flag
    // goes back to false.
    config->setGPUInfo(none);
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_FALSE(config->supportsS3TC());
}

} // namespace
} // namespace ember
