#pragma once

#include "app/ios/AppController.h"
#include "app/ios/ProgramOptions.h"
#include "host/app/ApplicationShell.h"

#include <cstdint>
#include <string>
#include <vector>

// One run of the program: folders and bundle set up, the application shell
// launched with the AppController, frames stepped (scripted input played
// between them), and the orderly stop. The executable and the whole-program
// tests both drive it. The application object (ember::Application) must
// exist before launch.
class Program {
public:
    explicit Program(ProgramOptions options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The whole program: parses the command line, runs, stops. Exit status
    // 0 after a clean stop (SIGINT and SIGTERM included, and the window
    // destroyed by another program), 2 for a bad option, option value or
    // script line, 1 when the program or the game's launch code could not
    // start or a shot could not be written, kExitDisplayLost when the
    // connection to the display was lost, kExitDataFolderInUse when another
    // copy holds the data folder (nothing in it is touched then).
    static int main(int argc, const char* const* argv);
    static constexpr int kExitDisplayLost = 3;
    static constexpr int kExitDataFolderInUse = 4;

    // From now on SIGINT and SIGTERM ask the run loop to stop as closing the
    // window does; a second one ends the process at once.
    static void installStopSignals();
    // Puts the signals' default actions back and forgets a pending request.
    static void removeStopSignals();
    static bool stopSignalled();

    // False with the reason in *error; failedOnBadInput() then tells whether
    // an option's value was at fault, failedOnFolderInUse() whether another
    // process holds the data folder.
    bool launch(std::string* error);
    bool failedOnBadInput() const { return badInput_; }
    // Whether another process holds the data folder.
    bool failedOnFolderInUse() const { return folderInUse_; }
    // Runs until the window closes, the script quits, the frame limit or a
    // stop signal.
    void run();
    // n refreshes, with scripted input played between them.
    void step(int64_t n = 1);
    // The orderly stop; answers the exit status. Safe to call twice.
    int stop();

    // Pointer input in window points, origin top-left, entering where the
    // window's own events enter.
    void press(float x, float y);
    void drag(float x, float y);
    void release(float x, float y);

    // The frame last drawn, RGBA8 rows top-down; empty on failure.
    std::vector<uint8_t> capture(int* width, int* height) const;

    // What the launched program runs on, for its first line: headless or a
    // window, its size, and why a window asked for was not opened.
    std::string startLine() const;

    host::ApplicationShell& getShell() { return shell_; }
    AppController& getController() { return controller_; }
    bool isHeadless() const;

private:
    void playScript();
    void push(int kind, float x, float y);
    bool writeShot(const std::string& name);

    ProgramOptions options_;
    host::ApplicationShell shell_;
    AppController controller_;
    size_t scriptIndex_ = 0;
    int64_t waitFrames_ = 0;
    bool pendingTapUp_ = false;
    float tapX_ = 0.0f;
    float tapY_ = 0.0f;
    bool launched_ = false;
    bool stopped_ = false;
    bool shotFailed_ = false;
    bool badInput_ = false;
    bool folderInUse_ = false;
};
