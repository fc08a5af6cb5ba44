#pragma once

#include "ember/foundation/base/Ref.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ember {

// The engine's debug console: a table of text commands run in process.
// There is no network side; runCommand is the only way in.
//
// Replies are bytes: a few fixed replies carry their terminating zero byte.
// Commands that change or read engine state are queued on the scheduler's
// main-loop queue; what those queued functions reply is collected and handed
// out by takeQueuedReplies.
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Appends the reply bytes for the argument text.
        std::function<void(const std::string& args, std::string& reply)> callback;
    };

    // Forwarded debug messages kept; older ones are dropped first.
    static constexpr size_t kMaxDebugMessages = 1000;
    // Longest reply one formatted write produces; longer ones are cut.
    static constexpr size_t kMaxReplyLength = 16385;
    // Most moves a swipe queues.
    static constexpr int kMaxSwipeSteps = 1000;

    Console();
    ~Console() override;

    // The console that ember::log forwards to (installing the log's
    // forwarder). The director sets its console after making it and clears
    // it (null) before deleting it; a console being destroyed also clears
    // itself.
    static void setActive(Console* console);
    static Console* getActive();
    // Called by ember::log with the finished line: kept by the active
    // console only while its forwarding is on.
    static void forwardToActive(const char* text, size_t length);

    // Runs one line: the command name, a space, then the arguments. A
    // trailing CR/LF is stripped. The reply bytes are appended to reply.
    // Answers false (reply untouched) for an empty line or unknown name.
    // Main thread: the immediate replies read the director as they stand.
    bool runCommand(const std::string& line, std::string& reply);

    // Output of queued commands that has run on the main thread since the
    // last call.
    std::string takeQueuedReplies();

    bool isForwardingDebugMessages() const { return forwardDebugMessages_.load(); }
    // Drains the kept debug messages, oldest first.
    std::vector<std::string> takeDebugMessages();

    // Folder "upload" writes into; empty means uploads are refused.
    void setWritablePath(const std::string& path) { writablePath_ = path; }
    const std::string& getWritablePath() const { return writablePath_; }

    const std::map<std::string, Command>& getCommands() const { return commands_; }
    int getTouchId() const { return touchId_; }

private:
    // Bytes written by queued functions; shared with them so a function
    // that outlives the console writes into a live buffer.
    struct QueuedOutput {
        std::mutex mutex;
        std::string bytes;
    };

    void addCommand(const char* name, const char* help,
                    void (Console::*handler)(const std::string&, std::string&));
    void queue(std::function<void(std::string& out)> report);
    void appendDebugMessage(const char* text, size_t length);

    void commandAllocator(const std::string& args, std::string& reply);
    void commandConfig(const std::string& args, std::string& reply);
    void commandDebugMsg(const std::string& args, std::string& reply);
    void commandDirector(const std::string& args, std::string& reply);
    void commandExit(const std::string& args, std::string& reply);
    void commandFileUtils(const std::string& args, std::string& reply);
    void commandFps(const std::string& args, std::string& reply);
    void commandHelp(const std::string& args, std::string& reply);
    void commandProjection(const std::string& args, std::string& reply);
    void commandResolution(const std::string& args, std::string& reply);
    void commandSceneGraph(const std::string& args, std::string& reply);
    void commandTexture(const std::string& args, std::string& reply);
    void commandTouch(const std::string& args, std::string& reply);
    void commandUpload(const std::string& args, std::string& reply);
    void commandVersion(const std::string& args, std::string& reply);

    void queueTap(float x, float y);
    void queueSwipe(float x1, float y1, float x2, float y2);

    std::string writablePath_;
    std::map<std::string, Command> commands_;
    std::atomic<bool> forwardDebugMessages_{false};
    std::mutex debugMessagesMutex_;
    std::deque<std::string> debugMessages_;
    int touchId_ = 0;
    std::shared_ptr<QueuedOutput> queuedOutput_;
};

} // namespace ember
