/*
 * Keeps the per-frame drawing state: three matrix stacks, window size, frame clock, culling switch
 * and renderer handles. Each stack always holds at least one matrix. Push copies the top, and pop
 * never removes the bottom one. The load, multiply and get operations work on the top. current()
 * returns the installed context and falls back to one owned by this file when no runtime installs
 * one.
 */
#include "ember/graphics/renderer/FrameContext.h"

namespace ember {

FrameContext* FrameContext::current_ = nullptr;
FrameContext::Maker FrameContext::maker_ = nullptr;

// The standalone context is never installed as current_. While no maker sets a context, each
// current() call reruns the maker and answers this same local static, which is built once on first
// use.
FrameContext* FrameContext::makeCurrent() {
    if (maker_) maker_();
    if (current_) return current_;
    // A program without the runtime (the render layer on its own) draws in
    // a context of the layer's own: identity stacks, no window, no handles.
    static FrameContext standalone;
    return &standalone;
}

FrameContext::FrameContext() {
    // Constructing with one identity matrix per stack is what lets back() be used unchecked
    // everywhere else.
    initMatrixStack();
}

// A 480x320 window at scale 2 gives 960x640 pixels.
Size FrameContext::getWinSizeInPixels() const {
    return Size(winSize_.width * contentScaleFactor_, winSize_.height * contentScaleFactor_);
}

// An out-of-range value cast to MatrixStackKind matches no case and yields null, which the
// mutating operations treat as doing nothing.
std::vector<Mat4>* FrameContext::stackFor(MatrixStackKind kind) {
    switch (kind) {
    case MatrixStackKind::MODELVIEW:
        return &modelViewStack_;
    case MatrixStackKind::PROJECTION:
        return &projectionStack_;
    case MatrixStackKind::TEXTURE:
        return &textureStack_;
    }
    return nullptr;
}

void FrameContext::pushMatrix(MatrixStackKind kind) {
    // Duplicates the top, so the new top starts equal to the one below it and a later pop restores
    // the previous matrix.
    if (std::vector<Mat4>* stack = stackFor(kind)) stack->push_back(stack->back());
}

void FrameContext::popMatrix(MatrixStackKind kind) {
    std::vector<Mat4>* stack = stackFor(kind);
    // The bottom matrix stays: every stack always has a top.
    if (stack && stack->size() > 1) stack->pop_back();
}

void FrameContext::loadIdentityMatrix(MatrixStackKind kind) {
    if (std::vector<Mat4>* stack = stackFor(kind)) stack->back() = Mat4::IDENTITY;
}

void FrameContext::loadMatrix(MatrixStackKind kind, const Mat4& matrix) {
    if (std::vector<Mat4>* stack = stackFor(kind)) stack->back() = matrix;
}

void FrameContext::multiplyMatrix(MatrixStackKind kind, const Mat4& matrix) {
    // The multiply is applied in place on the top matrix, with the argument as its right-hand
    // operand.
    if (std::vector<Mat4>* stack = stackFor(kind)) stack->back().multiply(matrix);
}

const Mat4& FrameContext::getMatrix(MatrixStackKind kind) const {
    // Any kind other than projection or texture answers the model-view top, mirroring stackFor's
    // fallback.
    if (kind == MatrixStackKind::PROJECTION) return projectionStack_.back();
    if (kind == MatrixStackKind::TEXTURE) return textureStack_.back();
    return modelViewStack_.back();
}

void FrameContext::initMatrixStack() {
    for (std::vector<Mat4>* stack : {&modelViewStack_, &projectionStack_, &textureStack_}) {
        stack->clear();
        // Sixteen slots are reserved so typical push depths do not reallocate.
        stack->reserve(16);
        stack->push_back(Mat4::IDENTITY);
    }
}

} // namespace ember
