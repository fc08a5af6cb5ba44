/*
 * Holds the GLSL texts of the built-in vertex and fragment shaders as constant strings. Plain
 * shaders are single raw literals. The 3D ones are assembled at compile time by join from shared
 * pieces: a skinning palette, the lit vertex declarations with passLighting, and the fragment
 * light sum. The texts use the EM_ matrices and EM_Texture0 without declaring or defining them, so
 * declarations for these must precede each text when it is compiled. Vertex and fragment texts
 * pair up through their varying names, such as v_fragmentColor and v_texCoord, or TextureCoordOut.
 */
#include "ember/graphics/shaders/ShaderSources.h"

#include <cstddef>

namespace ember {
namespace shaders {

namespace {

// A NUL-terminated text joined at compile time, so shared pieces of GLSL
// are written once and the sources stay constant-initialised.
template <size_t N> struct Text { char chars[N]; };

// Copies a without its terminating NUL, then all of b including its NUL. For "ab" (A = 3) and "c"
// (B = 2), the result is a Text<4> holding "abc" and one NUL.
template <size_t A, size_t B> constexpr Text<A + B - 1> join(const char (&a)[A], const char (&b)[B]) {
    // Value-initialised so that every element is defined, which constant evaluation requires.
    Text<A + B - 1> out{};
    // The test i + 1 < A stops before a's final character, its NUL.
    for (size_t i = 0; i + 1 < A; ++i)
        out.chars[i] = a[i];
    // Writing starts at A - 1, the slot where a's NUL would have gone.
    for (size_t i = 0; i < B; ++i)
        out.chars[A - 1 + i] = b[i];
    return out;
}

// Three texts are joined by two joins, each dropping one NUL, so the size is A + B + C - 2.
template <size_t A, size_t B, size_t C>
constexpr Text<A + B + C - 2> join(const char (&a)[A], const char (&b)[B], const char (&c)[C]) {
    // The inner result's chars array binds to the two-argument overload as a plain array of size A
    // + B - 1.
    return join(join(a, b).chars, c);
}

} // namespace

// Colour varyings are lowp and texture coordinates mediump on GL ES; the 2D
// fragment shaders drop to lowp floats, which is enough for 8-bit colour.

const char* const POSITION_TEXTURE_COLOR_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// For positions already in eye space (the renderer's batched quads).
const char* const POSITION_TEXTURE_COLOR_NO_MVP_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = EM_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Modulates the texture by the interpolated vertex colour. A texel (1, 1, 1, 0.5) with vertex
// colour (1, 0, 0, 1) gives (1, 0, 0, 0.5).
const char* const POSITION_TEXTURE_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(EM_Texture0, v_texCoord);
}
)";

// Texels whose alpha is at or below EM_alpha_value are discarded before anything is written, depth
// included. With EM_alpha_value at 0.5, a texel of alpha 0.5 leaves the buffers untouched, while
// one of alpha 0.6 is drawn.
const char* const POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform float EM_alpha_value;

void main()
{
    vec4 texColor = texture2D(EM_Texture0, v_texCoord);
    if (texColor.a <= EM_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Untextured, per-vertex colour, transformed by the full model-view-projection matrix. It pairs
// with POSITION_COLOR_FRAG.
const char* const POSITION_COLOR_VERT = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Point sprites whose size rides in the texture coordinate's x.
const char* const POSITION_COLOR_TEX_AS_POINTSIZE_VERT = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Like POSITION_COLOR_VERT, but it multiplies by EM_PMatrix only, for positions that are already
// in eye space.
const char* const POSITION_COLOR_NO_MVP_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EM_PMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Kept as a named array rather than a pointer so that two names can share it: POSITION_COLOR_FRAG
// and POSITION_U_COLOR_FRAG both point at this one text.
constexpr char POSITION_COLOR_FRAG_TEXT[] = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const char* const POSITION_COLOR_FRAG = POSITION_COLOR_FRAG_TEXT;

// A named array shared by POSITION_TEXTURE_VERT and POSITION_TEXTURE_U_COLOR_VERT. It passes no
// colour varying, so its fragment partners take colour from a uniform or use none.
constexpr char POSITION_TEXTURE_VERT_TEXT[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* const POSITION_TEXTURE_VERT = POSITION_TEXTURE_VERT_TEXT;

// Samples the texture unchanged, with no vertex colour.
const char* const POSITION_TEXTURE_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = texture2D(EM_Texture0, v_texCoord);
}
)";

// The uniform-colour variant needs no per-vertex data beyond position and texture coordinate, so
// it reuses the plain textured vertex text.
const char* const POSITION_TEXTURE_U_COLOR_VERT = POSITION_TEXTURE_VERT_TEXT;

// u_color tints every texel alike. A texel (0.8, 0.8, 0.8, 1) with u_color (1, 0, 0, 0.5) gives
// (0.8, 0, 0, 0.5).
const char* const POSITION_TEXTURE_U_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(EM_Texture0, v_texCoord) * u_color;
}
)";

// Alpha-only textures: the vertex colour keeps its rgb and takes the
// texture's alpha.
const char* const POSITION_TEXTURE_A8_COLOR_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(EM_Texture0, v_texCoord).a);
}
)";

// Takes position only. Colour and point size come from uniforms, so a draw gets a single colour,
// and gl_PointSize only matters when points are drawn.
const char* const POSITION_U_COLOR_VERT = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The fragment side only forwards v_fragmentColor, so the colour-varying text serves here as well.
const char* const POSITION_U_COLOR_FRAG = POSITION_COLOR_FRAG_TEXT;

// Antialiased round shapes: a_texcoord runs from -1 to 1 across the shape
// and everything outside the unit circle is cleared. The colour is
// premultiplied here.
const char* const POSITION_LENGTH_TEXTURE_COLOR_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = EM_MVPMatrix * a_position;
}
)";

// step(0, 1 - length) keeps a fragment whose length is at most 1. A v_texcoord of (0.6, 0.8) has
// length 1 and is kept; (1, 1) has length about 1.41 and becomes transparent black.
const char* const POSITION_LENGTH_TEXTURE_COLOR_FRAG = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Distance-field glyphs keep the distance in alpha, 0.5 on the outline.
const char* const LABEL_DISTANCE_FIELD_NORMAL_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(EM_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The outline's alpha follows smoothstep(0.46, 0.54, dist): 0 at 0.46, 0.5 at 0.5 and 1 at 0.54.
// Beyond the outline, mu = smoothstep(0.5, 1, sqrt(dist)) rises once dist passes 0.25 (sqrt 0.5)
// and reaches 0.5 at dist 0.5625 (sqrt 0.75). The colour blends from u_effectColor to u_textColor
// by alpha, and the larger of alpha and mu sets the opacity, so the glow fades out around the
// glyph.
const char* const LABEL_DISTANCE_FIELD_GLOW_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(EM_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Plain bitmap glyphs: the texture supplies only coverage in alpha, scaled by u_textColor.a, while
// the rgb comes from u_textColor.
const char* const LABEL_NORMAL_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(EM_Texture0, v_texCoord).a);
}
)";

// Outlined glyphs: the glyph's coverage in alpha, the outline's in red.
const char* const LABEL_OUTLINE_FRAG = R"(
#ifdef GL_ES
precision lowp float;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(EM_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha <= 0.0)
        discard;
    vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
}
)";

// 3D textures have their origin at the bottom-left, hence the flipped v.
const char* const POSITION_3D_VERT = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

void main()
{
    gl_Position = EM_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Every fragment takes u_color alone.
const char* const COLOR_3D_FRAG = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// Samples the texture at the coordinate flipped by POSITION_3D_VERT and tints it by u_color.
const char* const COLOR_TEXTURE_3D_FRAG = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * u_color;
}
)";

// Skinning: three vec4 rows per joint; up to four joints per vertex, each
// used only while its weight and all earlier ones are positive.
constexpr char SKINNING_PALETTE[] = R"(
const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

void getSkinRows(out vec4 row1, out vec4 row2, out vec4 row3)
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    row1 = u_matrixPalette[matrixIndex] * blendWeight;
    row2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    row3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0)
    {
        matrixIndex = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0)
        {
            matrixIndex = int(a_blendIndex[2]) * 3;
            row1 += u_matrixPalette[matrixIndex] * blendWeight;
            row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0)
            {
                matrixIndex = int(a_blendIndex[3]) * 3;
                row1 += u_matrixPalette[matrixIndex] * blendWeight;
                row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }
}
)";

// The palette comes first because GLSL needs getSkinRows and the blend attributes declared before
// main uses them. Each joint's three rows form a 3x4 affine matrix: position = (p·row1, p·row2,
// p·row3, 1) with p.w = 1, so each row's w is the translation. Weights (0.7, 0.3, 0, 0.5) use only
// the first two joints, because the zero third weight ends the chain. Joint index 2 reads palette
// rows 6, 7 and 8.
constexpr auto SKIN_POSITION_TEXTURE_3D_VERT_TEXT = join(SKINNING_PALETTE, R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    getSkinRows(row1, row2, row3);
    vec4 p = vec4(a_position, 1.0);
    vec4 position = vec4(dot(p, row1), dot(p, row2), dot(p, row3), 1.0);
    gl_Position = EM_MVPMatrix * position;

    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)");
// chars lives inside a namespace-scope constexpr object with static storage, so the pointer stays
// valid for the whole program.
const char* const SKIN_POSITION_TEXTURE_3D_VERT = SKIN_POSITION_TEXTURE_3D_VERT_TEXT.chars;

// Lighting is computed in eye space: light positions and directions are
// given in eye space.
constexpr char LIT_VERTEX_DECLARATIONS[] = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
#define EMBER_HAS_LIGHTS 1
varying vec3 v_normal;
#endif

attribute vec2 a_texCoord;
attribute vec3 a_normal;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

void passLighting(vec4 ePosition, vec3 normal)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
#endif
#ifdef EMBER_HAS_LIGHTS
    v_normal = EM_NormalMatrix * normal;
#endif
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = EM_PMatrix * ePosition;
}
)";

// Unskinned lit vertex: the model-view matrix takes the position to eye space, where passLighting
// writes the vertex-to-light vectors and the normal. It then projects with EM_PMatrix.
constexpr auto POSITION_NORMAL_TEXTURE_3D_VERT_TEXT = join(LIT_VERTEX_DECLARATIONS, R"(
attribute vec4 a_position;

void main()
{
    passLighting(EM_MVMatrix * a_position, a_normal);
}
)");
const char* const POSITION_NORMAL_TEXTURE_3D_VERT = POSITION_NORMAL_TEXTURE_3D_VERT_TEXT.chars;

// Order matters, because the palette and the lit declarations each define a function that main
// calls. The normal is skinned with w = 0, so the rows' translation drops out and only rotation
// and scale apply. It uses the same weights as the position.
constexpr auto SKIN_POSITION_NORMAL_TEXTURE_3D_VERT_TEXT = join(SKINNING_PALETTE, LIT_VERTEX_DECLARATIONS, R"(
attribute vec3 a_position;

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    getSkinRows(row1, row2, row3);
    vec4 p = vec4(a_position, 1.0);
    vec4 position = vec4(dot(p, row1), dot(p, row2), dot(p, row3), 1.0);
    vec4 n = vec4(a_normal, 0.0);
    vec3 normal = vec3(dot(n, row1), dot(n, row2), dot(n, row3));
    passLighting(EM_MVMatrix * position, normal);
}
)");
const char* const SKIN_POSITION_NORMAL_TEXTURE_3D_VERT = SKIN_POSITION_NORMAL_TEXTURE_3D_VERT_TEXT.chars;

// The light sum: ambient plus each light's diffuse term, attenuated by
// range (point, spot) and cone (spot).
constexpr char LIT_FRAGMENT_LIGHTING[] = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
#define EMBER_HAS_LIGHTS 1
varying vec3 v_normal;
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif

vec3 computeLighting(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}

vec4 lightSum()
{
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#ifdef EMBER_HAS_LIGHTS
    vec3 normal = normalize(v_normal);
#endif
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)
    {
        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);
        combined.xyz += computeLighting(normal, -lightDirection, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
    {
        vec3 d = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);
        combined.xyz += computeLighting(normal, normalize(v_vertexToPointLightDirection[i]),
                                        u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
    {
        vec3 d = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(d, d), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float cosAngle = dot(spotDirection, -toLight);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], cosAngle);
        attenuation = clamp(attenuation, 0.0, 1.0);
        combined.xyz += computeLighting(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combined;
}
)";

// Colour-only lit surface: u_color times the light sum. The sum's alpha is 1, so u_color's alpha
// passes unchanged. With no lights of any kind, EMBER_HAS_LIGHTS stays undefined and ambient is
// skipped too.
constexpr auto COLOR_NORMAL_3D_FRAG_TEXT = join(LIT_FRAGMENT_LIGHTING, R"(
void main()
{
#ifdef EMBER_HAS_LIGHTS
    gl_FragColor = u_color * lightSum();
#else
    gl_FragColor = u_color;
#endif
}
)");
const char* const COLOR_NORMAL_3D_FRAG = COLOR_NORMAL_3D_FRAG_TEXT.chars;

// Texture times u_color times lightSum. A point light with range inverse 0.1 (range 10) at
// distance 5 scales d to length 0.5, giving attenuation 1 - 0.25 = 0.75; attenuation falls to 0 at
// distance 10. A spot light also multiplies by smoothstep(outer cos, inner cos, cosAngle), which
// is 1 inside the inner cone and 0 outside the outer.
constexpr auto COLOR_NORMAL_TEXTURE_3D_FRAG_TEXT = join(LIT_FRAGMENT_LIGHTING, R"(
void main()
{
#ifdef EMBER_HAS_LIGHTS
    gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * u_color * lightSum();
#else
    gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * u_color;
#endif
}
)");
const char* const COLOR_NORMAL_TEXTURE_3D_FRAG = COLOR_NORMAL_TEXTURE_3D_FRAG_TEXT.chars;

// Particle quads arrive in eye space, like the renderer's quads.
const char* const PARTICLE_3D_VERT = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
#else
varying vec2 TextureCoordOut;
varying vec4 ColorOut;
#endif

void main()
{
    ColorOut = a_color;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = EM_PMatrix * a_position;
}
)";

// Untextured particles: the per-vertex ColorOut times the global u_color.
const char* const PARTICLE_COLOR_3D_FRAG = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
#else
varying vec2 TextureCoordOut;
varying vec4 ColorOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// Texture at the flipped coordinate, times the particle's colour and u_color. For example, a
// u_color of (1, 1, 1, 0.5) halves every particle's alpha.
const char* const PARTICLE_TEXTURE_3D_FRAG = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
#else
varying vec2 TextureCoordOut;
varying vec4 ColorOut;
#endif
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

} // namespace shaders
} // namespace ember
