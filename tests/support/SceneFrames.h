#pragma once

// The steps of the tests that compare a frame with the first frame of a new
// scene built in the same state.

#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

namespace ember::test {

// Runs scene, or puts it in place of the running one at once.
inline void showScene(Scene* scene) {
    Director* director = Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}

// Draws the running scene over black; answers the side x side pixels at the
// bottom left of the target, RGBA.
inline std::vector<unsigned char> drawnFrame(int side) {
    glClearColor(0, 0, 0, 1);
    Director::getInstance()->drawScene();
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
    return count;
}

} // namespace ember::test
