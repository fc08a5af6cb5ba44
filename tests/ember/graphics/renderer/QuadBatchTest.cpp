/*
 * Renders quads into off-screen pixel targets and checks both the renderer's draw counts and the
 * pixels read back. The fixture makes RGBA textures from texel lists and releases them in
 * TearDown, and it queues QuadCommands from a deque that each test clears after rendering. The
 * cases cover when consecutive quads merge into one draw, how the material ID is hashed, vertex
 * storage past one buffer or one upload window, blend functions, atlas batches, and a renderer
 * with no context.
 */
#include "ember/graphics/renderer/QuadCommand.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/renderer/BatchCommand.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgramCache.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "tests/support/PixelTarget.h"
#include "tests/support/GLFixture.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;

const Rgba BLUE = {0, 0, 255, 255};
const Rgba RED = {255, 0, 0, 255};
const Rgba GREEN = {0, 255, 0, 255};
const Rgba WHITE = {255, 255, 255, 255};

class QuadBatchTest : public test::RendererTest {
protected:
    void SetUp() override {
        test::RendererTest::SetUp();
        if (IsSkipped()) return;
        // Quads can only be drawn once the renderer's GL view is assigned.
        ASSERT_TRUE(renderer_->isGLViewAssigned());
        texturedState_ = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(texturedState_, nullptr);
    }

    void TearDown() override {
        // The textures were made with new, so they are released here; the pool is emptied of
        // anything made by create.
        for (Texture2D* texture : textures_)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A texture of rows, top row first, RGBA8888.
    Texture2D* texture(int width, int height, const std::vector<Rgba>& texels) {
        std::vector<unsigned char> bytes;
        for (const Rgba& t : texels) {
            bytes.insert(bytes.end(), {static_cast<unsigned char>(t.r), static_cast<unsigned char>(t.g),
                                       static_cast<unsigned char>(t.b), static_cast<unsigned char>(t.a)});
        }
        auto* made = new Texture2D();
        EXPECT_TRUE(made->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                       Texture2D::PixelFormat::RGBA8888, width, height));
        made->setAliasTexParameters();
        textures_.push_back(made);
        return made;
    }

    // Commands live in a deque so their addresses stay put while queued.
    QuadCommand* queueQuad(const ColorTexQuad* quad, uint32_t textureName, GLProgramState* state,
                           const BlendFunc& blend, const Mat4& modelView = Mat4::IDENTITY) {
        commands_.emplace_back();
        QuadCommand* command = &commands_.back();
        command->init(0, textureName, state, blend, quad, 1, modelView, 0);
        renderer_->addCommand(command);
        return command;
    }

    GLProgramState* texturedState_ = nullptr;
    std::vector<Texture2D*> textures_;
    std::deque<QuadCommand> commands_;
};

TEST_F(QuadBatchTest, QuadsMergeOnlyWhileTheirMaterialStaysTheSame) {
    Texture2D* red = texture(1, 1, {RED});
    Texture2D* green = texture(1, 1, {GREEN});
    // A program with a user uniform: its quads are never merged.
    GLProgramState* uniformState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL);
    ASSERT_NE(uniformState, nullptr);
    // The label program must really have a user uniform, or the 'u' cases would prove nothing.
    ASSERT_GT(uniformState->getUniformCount(), 0u);

    struct Case {
        const char* pattern; // r, g: textured quads; u: the user-uniform program
        uint64_t drawCalls;
    };
    // Each run of one material is one draw: rgrg changes texture at every quad (4); rgggr runs r,
    // ggg, r (3); uu never merges (2); and in rur the u quad splits the reds (3).
    const Case cases[] = {
        {"rrrrrrrr", 1}, {"rgrg", 4}, {"rrgg", 2}, {"rgggr", 3}, {"uu", 2}, {"rur", 3},
    };
    test::PixelTarget target(64, 8);
    ASSERT_TRUE(target.isComplete());
    // Each case is drawn as a frame of its own on the same renderer, so a
    // frame that leaves stale GL state behind spoils the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string pattern = c.pattern;
        std::vector<ColorTexQuad> quads;
        quads.reserve(pattern.size());
        for (size_t i = 0; i < pattern.size(); ++i)
            quads.push_back(test::texturedQuad(static_cast<float>(i * 8), 0, 8, 8));
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char kind = pattern[i];
            Texture2D* texture = kind == 'g' ? green : red;
            queueQuad(&quads[i], texture->getName(), kind == 'u' ? uniformState : texturedState_,
                      BlendFunc::OFF);
        }
        target.clear(BLUE);
        renderer_->clearDrawStats();
        renderer_->render();
        // The commands are dropped only after render has used them.
        commands_.clear();

        EXPECT_EQ(renderer_->getDrawnBatches(), c.drawCalls);
        // Six vertices are counted per quad, whether merged or not.
        EXPECT_EQ(renderer_->getDrawnVertices(), pattern.size() * 6);
        for (size_t i = 0; i < pattern.size(); ++i) {
            // Quads drawn with the label program are not checked for colour.
            if (pattern[i] == 'u') continue;
            EXPECT_EQ(target.pixel(static_cast<int>(i * 8 + 4), 4), pattern[i] == 'g' ? GREEN : RED)
                << "quad " << i;
        }
    }
}

TEST_F(QuadBatchTest, MaterialIsAppliedAgainAfterACustomCommandFollowingAnUnbatchedQuad) {
    Texture2D* red = texture(1, 1, {RED});
    Texture2D* green = texture(1, 1, {GREEN});
    const ColorTexQuad left = test::texturedQuad(0, 0, 8, 8);
    const ColorTexQuad right = test::texturedQuad(8, 0, 8, 8);
    test::PixelTarget target(16, 8);
    target.clear(BLUE);

    // The left quad is drawn on its own with red bound, then the custom command binds green. The
    // right quad has the same material as the left, so only re-applying it gives red at (12, 4).
    queueQuad(&left, red->getName(), texturedState_, BlendFunc::OFF)->setSkipBatching(true);
    CustomCommand custom; // draws with a texture of its own
    custom.init(0);
    custom.setCallback([green] { GL::bindTexture2D(green->getName()); });
    renderer_->addCommand(&custom);
    queueQuad(&right, red->getName(), texturedState_, BlendFunc::OFF);
    renderer_->render();

    EXPECT_EQ(target.pixel(4, 4), RED);
    EXPECT_EQ(target.pixel(12, 4), RED);
}

TEST_F(QuadBatchTest, MaterialIdIsTheHashOfProgramTextureAndBlend) {
    QuadCommand command;
    const ColorTexQuad quad{};
    command.init(0, 7, texturedState_, BlendFunc::STRAIGHT_ALPHA, &quad, 1, Mat4::IDENTITY, 0);
    // Four little-endian 32-bit words: program, texture, source, destination.
    const uint32_t program = texturedState_->getGLProgram()->getProgram();
    // The material ID is XXH32 with seed 0 over these 16 bytes; texture 7, for example, becomes
    // the bytes 07 00 00 00.
    const uint32_t words[4] = {program, 7, BlendFunc::STRAIGHT_ALPHA.src, BlendFunc::STRAIGHT_ALPHA.dst};
    unsigned char bytes[16];
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<unsigned char>(words[w] >> (8 * b));
    EXPECT_EQ(command.getMaterialID(), XXH32(bytes, sizeof(bytes), 0));

    // With a null state there is nothing to hash, so the command gets the do-not-batch ID.
    command.init(0, 7, nullptr, BlendFunc::STRAIGHT_ALPHA, &quad, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), QuadCommand::MATERIAL_ID_DO_NOT_BATCH);
}

TEST_F(QuadBatchTest, TexturedQuadShowsTheImageUprightWhereItsModelViewPutsIt) {
    // Top row red, green; bottom row blue, white.
    Texture2D* image = texture(2, 2, {RED, GREEN, BLUE, WHITE});
    // The 32 x 32 quad at (8, 8) is moved by (16, 8) to x 24..56, y 16..48. The texture's first
    // row shows at the higher y, so the image is upright.
    const ColorTexQuad quad = test::texturedQuad(8, 8, 32, 32);
    Mat4 modelView;
    Mat4::createTranslation(16, 8, 0, &modelView);
    test::PixelTarget target(64, 64);
    target.clear({0, 0, 0, 255});
    queueQuad(&quad, image->getName(), texturedState_, BlendFunc::OFF, modelView);
    renderer_->render();

    // The quad covers x 24..56 and y 16..48 (bottom-up), each texel 16 x 16.
    EXPECT_EQ(target.pixel(32, 40), RED);                  // top left
    EXPECT_EQ(target.pixel(48, 40), GREEN);                // top right
    EXPECT_EQ(target.pixel(32, 24), BLUE);                 // bottom left
    EXPECT_EQ(target.pixel(48, 24), WHITE);                // bottom right
    EXPECT_EQ(target.pixel(20, 12), (Rgba{0, 0, 0, 255})); // the untranslated place stays empty
}

TEST_F(QuadBatchTest, VertexStorageGrowsPastOneBufferAndShrinksAgain) {
    // The vertex buffer gets its storage from each draw: one quad, then more
    // than one buffer holds (two draws), then one quad again.
    Texture2D* red = texture(1, 1, {RED});
    Texture2D* green = texture(1, 1, {GREEN});
    test::PixelTarget target(64, 64);
    target.clear({0, 0, 0, 255});
    const ColorTexQuad first = test::texturedQuad(0, 0, 8, 8);
    queueQuad(&first, red->getName(), texturedState_, BlendFunc::OFF);
    renderer_->render();
    EXPECT_EQ(target.pixel(4, 4), RED);

    // Every quad on the same spot but the last, which only the second draw
    // reaches.
    const int count = Renderer::VBO_SIZE / 4 + 16;
    std::vector<ColorTexQuad> many(static_cast<size_t>(count), test::texturedQuad(16, 0, 8, 8));
    many.back() = test::texturedQuad(32, 0, 8, 8);
    commands_.emplace_back();
    commands_.back().init(0, green->getName(), texturedState_, BlendFunc::OFF, many.data(),
                          static_cast<ssize_t>(many.size()), Mat4::IDENTITY, 0);
    renderer_->clearDrawStats();
    renderer_->addCommand(&commands_.back());
    renderer_->render();
    // A single command is split into two draws because its vertices overflow the buffer.
    EXPECT_EQ(renderer_->getDrawnBatches(), 2u);
    EXPECT_EQ(target.pixel(20, 4), GREEN);
    EXPECT_EQ(target.pixel(36, 4), GREEN);

    const ColorTexQuad last = test::texturedQuad(48, 0, 8, 8);
    // Back to one quad: the storage must serve a small draw again.
    queueQuad(&last, red->getName(), texturedState_, BlendFunc::OFF);
    renderer_->render();
    EXPECT_EQ(target.pixel(52, 4), RED);
}

TEST_F(QuadBatchTest, EveryQuadOfABatchLongerThanTheUploadWindowIsDrawnWhereItBelongs) {
    // The vertices go up a window of quads at a time; the first window of
    // a longer batch sizes the storage for the rest of the list. Each quad
    // covers a pixel of its own, so a window lost, sent twice or sent to the
    // wrong place shows.
    Texture2D* green = texture(1, 1, {GREEN});
    constexpr int WIDTH = 64;
    constexpr int HEIGHT = 16;
    // The number of quads uploaded at a time.
    const int window = Renderer::STAGED_QUADS;
    struct Part {
        char kind; // s: single quads, c: one command of count quads, x: a custom command
        int count;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
        uint64_t drawCalls;
    };
    // Only the custom command splits the list, so the last case is the only one with two draws. 2
    // × window + 44 spans three windows, the last partly filled.
    const Case cases[] = {
        {"one window exactly", {{'s', window}}, 1},
        {"single quads over three windows", {{'s', 2 * window + 44}}, 1},
        {"a long command among single quads", {{'s', 100}, {'c', 2 * window + 44}, {'s', 100}}, 1},
        {"a long command first", {{'c', 300}, {'s', 200}}, 1},
        {"two long batches apart", {{'s', 200}, {'x', 0}, {'s', 200}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ColorTexQuad> quads;
        for (const Part& part : c.parts) {
            for (int i = 0; i < part.count; ++i) {
                const int at = static_cast<int>(quads.size());
                quads.push_back(
                    test::texturedQuad(static_cast<float>(at % WIDTH), static_cast<float>(at / WIDTH), 1, 1));
            }
        }
        // At most 1024 quads, one per pixel of the target.
        ASSERT_LE(quads.size(), static_cast<size_t>(WIDTH * HEIGHT));
        std::deque<CustomCommand> customs;
        // next walks the quads in the order they were laid out; a custom part has count 0 and does
        // not move it.
        size_t next = 0;
        for (const Part& part : c.parts) {
            if (part.kind == 'x') {
                customs.emplace_back();
                customs.back().init(0);
                renderer_->addCommand(&customs.back());
            } else if (part.kind == 'c') {
                commands_.emplace_back();
                commands_.back().init(0, green->getName(), texturedState_, BlendFunc::OFF, &quads[next],
                                      part.count, Mat4::IDENTITY, 0);
                renderer_->addCommand(&commands_.back());
            } else {
                for (int i = 0; i < part.count; ++i)
                    queueQuad(&quads[next + static_cast<size_t>(i)], green->getName(), texturedState_,
                              BlendFunc::OFF);
            }
            next += static_cast<size_t>(part.count);
        }
        test::PixelTarget target(WIDTH, HEIGHT);
        target.clear(BLUE);
        renderer_->clearDrawStats();
        renderer_->render();
        commands_.clear();

        EXPECT_EQ(renderer_->getDrawnBatches(), c.drawCalls);
        EXPECT_EQ(renderer_->getDrawnVertices(), quads.size() * 6);
        // The first quads.size() pixels in quad order must be green and the rest untouched blue.
        for (int at = 0; at < WIDTH * HEIGHT; ++at) {
            const Rgba expected = static_cast<size_t>(at) < quads.size() ? GREEN : BLUE;
            ASSERT_EQ(target.pixel(at % WIDTH, at / WIDTH), expected) << "pixel " << at;
        }
    }
}

TEST_F(QuadBatchTest, BlendFunctionDecidesHowHalfCoverageMeetsTheBackground) {
    // Red at half alpha, premultiplied: (128, 0, 0, 128).
    Texture2D* halfRed = texture(1, 1, {{128, 0, 0, 128}});
    struct Case {
        const char* name;
        BlendFunc blend;
        Rgba expected; // over opaque blue
    };
    // The texel is (128, 0, 0, 128), so a = 128/255 ≈ 0.502. Premultiplied: red 128 × 1, blue 255
    // × 0.498 ≈ 127, alpha 128 + 127 = 255. Straight: red 128 × 0.502 ≈ 64, blue 127, alpha 64 +
    // 127 = 191. Off: the texel as it is.
    const Case cases[] = {
        {"premultiplied", BlendFunc::PREMULTIPLIED_ALPHA, {128, 0, 127, 255}},
        {"straight", BlendFunc::STRAIGHT_ALPHA, {64, 0, 127, 191}},
        {"off", BlendFunc::OFF, {128, 0, 0, 128}},
    };
    test::PixelTarget target(8, 8);
    const ColorTexQuad quad = test::texturedQuad(0, 0, 8, 8);
    for (const Case& c : cases) {
        // Each case starts from a fresh blue target and a fresh command.
        target.clear(BLUE);
        queueQuad(&quad, halfRed->getName(), texturedState_, c.blend);
        renderer_->render();
        commands_.clear();
        const Rgba drawn = target.pixel(4, 4);
        EXPECT_TRUE(drawn.near(c.expected)) << c.name << ": " << drawn;
    }
}

TEST_F(QuadBatchTest, BatchCommandDrawsTheWholeAtlasThroughItsModelView) {
    Texture2D* red = texture(1, 1, {RED});
    // Room for 4 quads, of which only the first two are filled.
    TextureAtlas* atlas = TextureAtlas::createWithTexture(red, 4);
    ASSERT_NE(atlas, nullptr);
    const ColorTexQuad left = test::texturedQuad(0, 0, 8, 8);
    const ColorTexQuad right = test::texturedQuad(16, 0, 8, 8);
    atlas->updateQuad(&left, 0);
    atlas->updateQuad(&right, 1);

    test::PixelTarget target(64, 32);
    target.clear(BLUE);
    Mat4 modelView;
    // The translation (8, 8) moves the quads at x 0..8 and x 16..24 to 8..16 and 24..32, at y
    // 8..16.
    Mat4::createTranslation(8, 8, 0, &modelView);
    BatchCommand command;
    command.init(0,
                 GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
                 BlendFunc::OFF, atlas, modelView, 0);
    Renderer* counters = Director::getInstance()->getRenderer();
    counters->clearDrawStats();
    renderer_->addCommand(&command);
    renderer_->render();

    EXPECT_EQ(counters->getDrawnBatches(), 1u); // the atlas counts on the director's renderer
    EXPECT_EQ(target.pixel(12, 12), RED);
    EXPECT_EQ(target.pixel(28, 12), RED);
    // The gap between the two quads.
    EXPECT_EQ(target.pixel(20, 12), BLUE);
    EXPECT_EQ(target.pixel(4, 4), BLUE); // where the quads would be without the model-view
}

// Without a current context GL hands out no buffer names; the renderer
// must not take buffer 0 for its own.
TEST(RendererWithoutContextTest, ViewStaysUnassignedAndNothingIsDrawn) {
    // Made while no context is current.
    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    EXPECT_FALSE(renderer->isGLViewAssigned());
    ColorTexQuad quad{};
    QuadCommand command;
    command.init(0, 0, nullptr, BlendFunc::OFF, &quad, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
}

} // namespace
} // namespace ember
