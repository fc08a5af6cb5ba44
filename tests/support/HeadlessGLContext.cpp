/*
 * Shares one headless GL context across tests, created on the first call and kept until exit, and
 * makes it current for the life of each scope object. A count of open scopes lets nested scopes
 * share it, and only the outermost scope to close releases it.
 */
#include "tests/support/HeadlessGLContext.h"

#include "host/gl/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace ember::test {

namespace {

constexpr int PBUFFER_SIZE = 256;

// Open scopes; the context is released when the last one closes.
int openScopes = 0;

} // namespace

host::HeadlessGLContext* sharedGLContext(std::string* error) {
    static std::string failure;
    static const std::unique_ptr<host::HeadlessGLContext> context =
        host::HeadlessGLContext::create(PBUFFER_SIZE, PBUFFER_SIZE, &failure);
    // Creation runs only once, so every later call gets null and the same saved reason.
    if (!context && error) *error = failure;
    return context.get();
}

HeadlessGLContext::HeadlessGLContext() {
    host::HeadlessGLContext* context = sharedGLContext(&error_);
    if (context) current_ = context->makeCurrent(&error_);
    if (current_) {
        ++openScopes;
    } else {
        ADD_FAILURE() << "no headless GL context: " << error_;
    }
}

HeadlessGLContext::~HeadlessGLContext() {
    // A scope that never became current never incremented the count, so it must not decrement it.
    if (!current_) return;
    if (--openScopes == 0) sharedGLContext()->releaseCurrent();
}

} // namespace ember::test
