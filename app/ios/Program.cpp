#include "app/ios/Program.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "host/app/HeapSettings.h"
#include "host/app/PngWriter.h"
#include "host/app/ServiceLog.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/Bundle.h"
#include "host/files/DataFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

// Async-signal-safe: only the flag; the run loop does the rest.
void requestStop(int) {
    stopRequested = 1;
}

// Standard error is this platform's device console: the engine's log, which
// writes to standard output, is pointed there with the program's own
// messages, so one stream carries every diagnostic.
void sendOutputToStandardError() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The bundle's folder when no --resources is given; "" when unset.
std::string resourcesVariable() {
    const char* variable = std::getenv("MORVANE_RESOURCES");
    return variable ? variable : "";
}

// What keeps `path` from being read as a folder, or "" when nothing does.
std::string folderProblem(const std::string& path) {
    struct stat info {};
    int error = stat(path.c_str(), &info) == 0 ? 0 : errno;
    if (error == ENOENT) return "does not exist";
    if (error == 0 && !S_ISDIR(info.st_mode)) return "is not a folder";
    if (error == 0 && access(path.c_str(), R_OK | X_OK) != 0) error = errno;
    return error == 0 ? std::string() : std::string("cannot be read (") + std::strerror(error) + ")";
}
} // namespace

Program::Program(ProgramOptions options) : options_(std::move(options)) {
    controller_.setShowStats(options_.stats);
    host::setServiceDetailsShown(options_.verbose);
}

Program::~Program() {
    stop();
}

bool Program::isHeadless() const {
    return shell_.getSurface() ? shell_.getSurface()->isHeadless() : options_.headless;
}

void Program::installStopSignals() {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // A second signal is not caught: it ends a program stuck before its loop.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Program::removeStopSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    stopRequested = 0;
}

bool Program::stopSignalled() {
    return stopRequested != 0;
}

bool Program::launch(std::string* error) {
    if (launched_) return true;
    badInput_ = false;
    folderInUse_ = false;
    host::prepareHeap();
    if (!ember::Application::getInstance()) {
        if (error) *error = "there is no application object";
        return false;
    }
    auto badValue = [&](const std::string& message) {
        if (error) *error = message;
        badInput_ = true;
        return false;
    };
    // --resources, else MORVANE_RESOURCES (a relative one from the current
    // folder, as a shell user means it), else the bundle beside the program.
    const std::string fromEnvironment = options_.resourcesDir.empty() ? resourcesVariable() : std::string();
    const std::string resources = fromEnvironment.empty() ? options_.resourcesDir : fromEnvironment;
    if (!resources.empty()) {
        const std::string problem = folderProblem(resources);
        const std::string root = problem.empty() ? absolutePath(resources) : std::string();
        if (root.empty())
            return badValue("the resources folder " + printableLine(resources, 200) +
                            (fromEnvironment.empty() ? " " : " (MORVANE_RESOURCES) ") +
                            (problem.empty() ? "cannot be read" : problem));
        host::Bundle::main().setRoot(root);
    }
    // Held before anything reads or writes in it: a second copy on the same
    // folder would write its own progress over this one's.
    std::string dataRoot;
    const host::DataFolders::Claim claim = host::DataFolders::setUpHeld(options_.dataDir, &dataRoot);
    auto inUse = [&](const std::string& folder) {
        if (error) *error = "another copy of morvane is using the data folder " + printableLine(folder, 200);
        folderInUse_ = true;
        return false;
    };
    if (claim == host::DataFolders::Claim::InUse) return inUse(dataRoot);
    if (claim != host::DataFolders::Claim::Ready) {
        if (options_.dataDir.empty()) {
            if (error) *error = "cannot set up the data folder";
            return false;
        }
        return badValue("cannot set up the data folder " + printableLine(options_.dataDir, 200));
    }
    if (!options_.shotsDir.empty() &&
        !host::makeFolders(options_.shotsDir[0] == '/' ? options_.shotsDir
                                                       : absolutePath(".") + "/" + options_.shotsDir))
        return badValue("cannot make the shots folder " + printableLine(options_.shotsDir, 200));
    // Opened now, so a damaged store is reported at start, not first at exit,
    // and the folder it is written in is held before the game starts.
    const std::string& storeInUse = host::UserDefaults::standard().folderInUse();
    if (!storeInUse.empty()) return inUse(storeInUse);
    host::ShellOptions shellOptions;
    shellOptions.headless = options_.headless;
    shellOptions.displayLostStatus = kExitDisplayLost;
    if (!shell_.launch(shellOptions, &controller_, error)) return false;
    launched_ = true;
    for (const ScriptCommand& command : options_.script) {
        if (command.kind == ScriptCommand::Kind::Shot) shell_.getSurface()->setKeepPresentedFrame(true);
    }
    // The script starts once the first frame is drawn (by the first step), so
    // a shot on its first line has a frame to show.
    return true;
}

void Program::run() {
    while (launched_ && !stopped_ && !shell_.isQuitRequested() && !stopSignalled()) {
        if (options_.frames > 0 && static_cast<int64_t>(shell_.getRefreshCount()) >= options_.frames) break;
        step(1);
    }
}

void Program::step(int64_t n) {
    for (int64_t i = 0; i < n && launched_ && !stopped_; ++i) {
        shell_.step();
        playScript();
    }
}

void Program::push(int kind, float x, float y) {
    host::InputEvent event;
    event.kind = static_cast<host::InputEvent::Kind>(kind);
    event.x = x;
    event.y = y;
    shell_.getInputQueue().push(event);
}

void Program::press(float x, float y) {
    push(static_cast<int>(host::InputEvent::Kind::Down), x, y);
}
void Program::drag(float x, float y) {
    push(static_cast<int>(host::InputEvent::Kind::Move), x, y);
}
void Program::release(float x, float y) {
    push(static_cast<int>(host::InputEvent::Kind::Up), x, y);
}

void Program::playScript() {
    // Runs between frames: input queued here reaches the view at the start
    // of the next frame, and a shot shows the frame just drawn.
    if (pendingTapUp_) {
        pendingTapUp_ = false;
        release(tapX_, tapY_);
    }
    if (waitFrames_ > 0 && --waitFrames_ > 0) return;
    while (scriptIndex_ < options_.script.size() && waitFrames_ == 0) {
        const ScriptCommand& command = options_.script[scriptIndex_++];
        switch (command.kind) {
        case ScriptCommand::Kind::Wait:
            waitFrames_ = command.frames;
            break;
        case ScriptCommand::Kind::Tap:
            // Down this frame, up the next: a tap spans one frame.
            press(command.x, command.y);
            pendingTapUp_ = true;
            tapX_ = command.x;
            tapY_ = command.y;
            waitFrames_ = 1;
            break;
        case ScriptCommand::Kind::Down:
            press(command.x, command.y);
            break;
        case ScriptCommand::Kind::Move:
            drag(command.x, command.y);
            break;
        case ScriptCommand::Kind::Up:
            release(command.x, command.y);
            break;
        case ScriptCommand::Kind::Shot:
            if (!writeShot(command.name)) shotFailed_ = true;
            break;
        case ScriptCommand::Kind::Quit:
            shell_.requestQuit();
            return;
        }
    }
}

std::vector<uint8_t> Program::capture(int* width, int* height) const {
    ember::EMEAGLView* view = controller_.getEAGLView();
    std::vector<uint8_t> pixels;
    if (view && view->makeContextCurrent()) pixels = view->readPixels();
    if (width) *width = pixels.empty() ? 0 : static_cast<int>(view->getSurfaceSize().width);
    if (height) *height = pixels.empty() ? 0 : static_cast<int>(view->getSurfaceSize().height);
    return pixels;
}

std::string Program::startLine() const {
    const host::GLSurface* surface = shell_.getSurface();
    if (!surface) return "not running";
    const std::string size = std::to_string(surface->getWidth()) + "x" + std::to_string(surface->getHeight());
    if (!surface->isHeadless()) return "running in a window of " + size;
    const std::string headless = "running headless, " + size + " offscreen";
    if (shell_.fellBackToHeadless()) return headless + ": " + shell_.fallbackReason();
    return headless + " (--headless)";
}

bool Program::writeShot(const std::string& name) {
    const std::string folder = options_.shotsDir.empty() ? std::string(".") : options_.shotsDir;
    std::string file = folder + "/" + name;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
    int width = 0;
    int height = 0;
    // In a window the shot is what the screen shows; headless, the frame.
    std::vector<uint8_t> pixels;
    if (!shell_.getSurface()->presentedFrame(pixels, width, height)) pixels = capture(&width, &height);
    if (pixels.empty() || !host::writePng(file, pixels.data(), width, height)) {
        std::fprintf(stderr, "morvane: could not write the shot %s\n", printableLine(file, 200).c_str());
        return false;
    }
    return true;
}

int Program::stop() {
    if (stopped_ || !launched_) return shotFailed_ ? 1 : 0;
    stopped_ = true;
    controller_.shutdown(shell_);
    shell_.terminate();
    return shotFailed_ ? 1 : 0;
}

int Program::main(int argc, const char* const* argv) {
    installStopSignals();
    ProgramOptions options;
    std::string error;
    if (!parseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "morvane: %s\n(morvane --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(programUsage(), stdout);
        return 0;
    }
    sendOutputToStandardError();
    // Without any bundle nothing of the game can load: say where it was
    // looked for rather than everything the game then misses.
    if (options.resourcesDir.empty() && resourcesVariable().empty()) {
        const std::string root = host::Bundle::main().root();
        const std::string problem = root.empty() ? "cannot be found" : folderProblem(root);
        if (!problem.empty()) {
            const std::string where = root.empty() ? std::string() : " (" + printableLine(root, 200) + ")";
            std::fprintf(stderr,
                         "morvane: no resource bundle: the folder beside the program%s %s; give the bundle's "
                         "folder with --resources DIR or MORVANE_RESOURCES\n",
                         where.c_str(), problem.c_str());
            return 1;
        }
    }
    int status = 0;
    {
        Program program(std::move(options));
        if (!program.launch(&error)) {
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            if (program.failedOnBadInput()) {
                status = 2;
            } else if (program.failedOnFolderInUse()) {
                status = kExitDataFolderInUse;
            } else {
                status = 1;
            }
        } else {
            std::fprintf(stderr, "morvane: %s\n", program.startLine().c_str());
            program.run();
            status = program.stop();
        }
    }
    // Everything the pools still hold goes now, while the engine's statics
    // exist; the application object's own teardown at exit then finds
    // nothing left to do.
    ember::PoolManager::destroyInstance();
    return status;
}
