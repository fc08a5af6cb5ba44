#include "ember/graphics/shaders/ProgramBinaryCache.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/shaders/GLExtensions.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "tests/support/HeadlessGLContext.h"
#include "tests/support/TempFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ember {
namespace {

// What a program offers its users, to compare a loaded program with a
// compiled one.
struct Shape {
    uint8_t flags = 0;
    std::map<std::string, uint32_t> attributes; // name -> index
    std::set<std::string> uniforms;
    std::vector<int32_t> builtinLocations;
    bool operator==(const Shape& other) const {
        return flags == other.flags && attributes == other.attributes && uniforms == other.uniforms &&
               builtinLocations == other.builtinLocations;
    }
};

Shape shapeOf(GLProgram* program) {
    Shape shape;
    shape.flags = program->getUsedFlags();
    for (const auto& entry : program->getVertexAttribs())
        shape.attributes[entry.first] = entry.second.index;
    for (const auto& entry : program->getUserUniforms())
        shape.uniforms.insert(entry.first);
    for (int slot = 0; slot < GLProgram::UNIFORM_MAX; ++slot)
        shape.builtinLocations.push_back(program->getBuiltinUniformLocation(slot));
    return shape;
}

GLint attachedShaders(GLProgram* program) {
    GLint count = -1;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &count);
    return count;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const char* const kKeys[] = {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                             GLProgram::SHADER_NAME_POSITION_TEXTURE, GLProgram::SHADER_NAME_POSITION_U_COLOR,
                             GLProgram::SHADER_NAME_LABEL_OUTLINE,
                             GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE};

class ProgramBinaryCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.isCurrent());
        if (!GL::hasProgramBinaryFunctions()) GTEST_SKIP() << "the driver offers no program binary format";
        GL::invalidateStateCache();
        GLProgramCache::destroyInstance();
        ProgramBinaryCache::setFolder(folder_ / "shaders");
    }

    void TearDown() override {
        ProgramBinaryCache::setFolder(std::string());
        GLProgramCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    test::HeadlessGLContext context_;
    host::testing::TempFolder folder_;
};

// A second start loads each built-in from its binary (no shader is attached:
// nothing was compiled) and the program offers what the compiled one did.
TEST_F(ProgramBinaryCacheTest, ASecondStartLoadsTheProgramsItStored) {
    std::map<std::string, Shape> compiled;
    for (const char* key : kKeys) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        compiled[key] = shapeOf(program);
        struct stat info {};
        EXPECT_EQ(stat(ProgramBinaryCache::pathFor(key).c_str(), &info), 0) << key << " was not stored";
    }
    GLProgramCache::destroyInstance();
    for (const char* key : kKeys) {
        SCOPED_TRACE(key);
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(attachedShaders(program), 0) << "compiled again instead of loaded";
        EXPECT_TRUE(shapeOf(program) == compiled[key]);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A file that is damaged, foreign or made from other sources is not loaded:
// the program is compiled, works, and its file is replaced by a good one.
TEST_F(ProgramBinaryCacheTest, DamagedOrStaleFilesAreCompiledOverAndReplaced) {
    const char* key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    ASSERT_NE(GLProgramCache::getInstance()->getGLProgram(key), nullptr);
    const std::string path = ProgramBinaryCache::pathFor(key);
    const std::string good = bytesOf(path);
    ASSERT_GT(good.size(), 64u);

    std::string flipped = good;
    flipped[flipped.size() - 40] = static_cast<char>(flipped[flipped.size() - 40] ^ 0x5A);
    std::string otherSource = good;
    otherSource[20] = static_cast<char>(otherSource[20] ^ 0x01); // inside the recorded sources
    std::string longer = good + "x";
    std::string hugeLength = good;
    hugeLength[8] = '\xff', hugeLength[9] = '\xff', hugeLength[10] = '\xff', hugeLength[11] = '\x7f';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"only the magic", good.substr(0, 8)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a byte more", longer},
        {"binary bytes changed", flipped},
        {"made from other sources", otherSource},
        {"identity length past the end", hugeLength},
        {"not ours", std::string(200, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, c.bytes);
        GLProgramCache::destroyInstance();
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_GT(attachedShaders(program), 0) << "the bad file was loaded";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Replaced: the next start loads it.
        GLProgramCache::destroyInstance();
        program = GLProgramCache::getInstance()->getGLProgram(key);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(attachedShaders(program), 0);
    }
}

// Writes cut short by a kill leave their temporary files; the next start
// sweeps those of processes that are gone, and nothing else.
TEST_F(ProgramBinaryCacheTest, TakingTheFolderSweepsTheTemporaryFilesOfKilledWrites) {
    ProgramBinaryCache::setFolder(std::string());
    const std::string shaders = folder_ / "shaders";
    ASSERT_EQ(mkdir(shaders.c_str(), 0700), 0);
    // Above any process number Linux hands out.
    const std::string gone = "999999999";
    const std::string own = std::to_string(getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"ShaderPositionTexture.bin.tmp." + gone + ".0", true},
        {"ShaderLabelOutline.bin.tmp." + gone + ".12", true},
        {"ShaderPositionTexture.bin.tmp." + own + ".1", false}, // a write under way
        {"ShaderPositionTexture.bin", false},
        {"notes.tmp.txt", false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(host::testing::writeFixture(shaders + "/" + c.name, "x")) << c.name;

    ProgramBinaryCache::setFolder(shaders);
    for (const Case& c : cases) {
        struct stat info {};
        EXPECT_EQ(stat((shaders + "/" + c.name).c_str(), &info) != 0, c.removed) << c.name;
    }
}

// Off without a folder; keys that would leave the folder are never files.
TEST_F(ProgramBinaryCacheTest, WithoutAFolderNothingIsStored) {
    ProgramBinaryCache::setFolder(std::string());
    EXPECT_EQ(ProgramBinaryCache::pathFor("ShaderPositionTexture"), "");
    ASSERT_NE(GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture"), nullptr);
    struct stat info {};
    EXPECT_NE(stat((folder_ / "shaders").c_str(), &info), 0);

    ProgramBinaryCache::setFolder(folder_ / "shaders");
    for (const char* key : {"../escape", "a/b", "", "dot.name"})
        EXPECT_EQ(ProgramBinaryCache::pathFor(key), "") << key;
}

// The cache makes its own folder but never the folders above it: where they
// are gone (the data folder deleted under the game), nothing is made again.
TEST_F(ProgramBinaryCacheTest, AFolderWhoseParentIsGoneIsNotMadeAgain) {
    ProgramBinaryCache::setFolder(folder_ / "gone/shaders");
    ASSERT_NE(GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture"), nullptr);
    struct stat info {};
    EXPECT_NE(stat((folder_ / "gone").c_str(), &info), 0);
}

} // namespace
} // namespace ember
