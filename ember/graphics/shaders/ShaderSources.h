#pragma once

// GLSL ES 1.00 sources of the built-in programs. Each is compiled behind
// the precision line and the header declaring the EM_ uniforms, so none of
// them declares those. The lit sources also need the light-count defines
// (MAX_DIRECTIONAL_LIGHT_NUM, MAX_POINT_LIGHT_NUM, MAX_SPOT_LIGHT_NUM) put
// in front of them.

namespace ember {
namespace shaders {

extern const char* const POSITION_TEXTURE_COLOR_VERT;
extern const char* const POSITION_TEXTURE_COLOR_NO_MVP_VERT;
extern const char* const POSITION_TEXTURE_COLOR_FRAG;
extern const char* const POSITION_TEXTURE_COLOR_ALPHA_TEST_FRAG;
extern const char* const POSITION_COLOR_VERT;
extern const char* const POSITION_COLOR_TEX_AS_POINTSIZE_VERT;
extern const char* const POSITION_COLOR_NO_MVP_VERT;
extern const char* const POSITION_COLOR_FRAG;
extern const char* const POSITION_TEXTURE_VERT;
extern const char* const POSITION_TEXTURE_FRAG;
extern const char* const POSITION_TEXTURE_U_COLOR_VERT;
extern const char* const POSITION_TEXTURE_U_COLOR_FRAG;
extern const char* const POSITION_TEXTURE_A8_COLOR_FRAG;
extern const char* const POSITION_U_COLOR_VERT;
extern const char* const POSITION_U_COLOR_FRAG;
extern const char* const POSITION_LENGTH_TEXTURE_COLOR_VERT;
extern const char* const POSITION_LENGTH_TEXTURE_COLOR_FRAG;

extern const char* const LABEL_DISTANCE_FIELD_NORMAL_FRAG;
extern const char* const LABEL_DISTANCE_FIELD_GLOW_FRAG;
extern const char* const LABEL_NORMAL_FRAG;
extern const char* const LABEL_OUTLINE_FRAG;

extern const char* const POSITION_3D_VERT;
extern const char* const COLOR_3D_FRAG;
extern const char* const COLOR_TEXTURE_3D_FRAG;
extern const char* const SKIN_POSITION_TEXTURE_3D_VERT;
extern const char* const POSITION_NORMAL_TEXTURE_3D_VERT;
extern const char* const SKIN_POSITION_NORMAL_TEXTURE_3D_VERT;
extern const char* const COLOR_NORMAL_3D_FRAG;
extern const char* const COLOR_NORMAL_TEXTURE_3D_FRAG;
extern const char* const PARTICLE_3D_VERT;
extern const char* const PARTICLE_COLOR_3D_FRAG;
extern const char* const PARTICLE_TEXTURE_3D_FRAG;

} // namespace shaders
} // namespace ember
