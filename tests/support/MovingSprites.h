#pragma once

namespace ember {
class Scene;
class Sprite;
class Texture2D;
} // namespace ember

namespace bench {

// A 16x16 texture of one opaque colour, owned by the caller; null when it
// could not be made (no GL context).
ember::Texture2D* makeSolidTexture(const unsigned char rgb[3]);

// Adds count sprites to the scene, taking the textures in turn, at positions
// inside width x height that are the same on every run. Every sprite drifts
// back and forth forever, so every frame moves every sprite and every
// transform is dirty. Answers the first sprite, or null when one could not
// be made.
ember::Sprite* addMovingSprites(ember::Scene* scene, int count, ember::Texture2D* const* textures,
                                int textureCount, float width, float height);

} // namespace bench
