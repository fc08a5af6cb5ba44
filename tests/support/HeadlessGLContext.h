#pragma once

#include <string>

namespace host {
class HeadlessGLContext;
}

namespace ember::test {

// The test binary's one headless GL context (256x256 pbuffer), made on first
// use and kept until exit, so GL objects made by one test (cached programs,
// textures) stay valid for the next. Null, with the reason in *error, when
// it cannot be made.
host::HeadlessGLContext* sharedGLContext(std::string* error = nullptr);

// Makes the shared context current for the object's lifetime; when the
// outermost scope ends the thread is left with no current context, as code
// that runs without GL expects. If no context can be made the running test
// fails (it does not skip: every machine this runs on has Mesa).
class HeadlessGLContext {
public:
    HeadlessGLContext();
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool isCurrent() const { return current_; }
    const std::string& error() const { return error_; }

private:
    bool current_ = false;
    std::string error_;
};

} // namespace ember::test
