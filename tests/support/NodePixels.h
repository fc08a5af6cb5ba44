#pragma once

#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Color.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/renderer/Renderer.h"

#include <GLES2/gl2.h>

namespace ember::test {

// Clears the bound framebuffer to opaque black and draws node (with its
// children) through the director's renderer, its draw counts cleared first.
inline void drawOnBlack(Node* node) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->clearDrawStats();
    node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
}

// The bound framebuffer's pixel at (x, y), bottom-left origin.
inline Color4B readPixel(int x, int y) {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

} // namespace ember::test
