/*
 * Runs a table of text commands inside the process. The constructor registers each handler by
 * name, and runCommand strips trailing line ends, splits the command name at the first space and
 * calls the handler. Each handler either appends a reply at once or queues work on the scheduler's
 * main-loop queue. Queued functions write into a buffer shared with the console, and
 * takeQueuedReplies drains it, so replies that read engine state arrive after the main loop has
 * run them. Log lines reach the active console through forwardToActive, under a file-level mutex
 * and atomic pointer, and wait in a bounded deque until takeDebugMessages drains them.
 */
#include "ember/graphics/director/Console.h"

#include "ember/foundation/base/Version.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/foundation/utils/Base64.h"
#include "ember/foundation/utils/NumberUtils.h"
#include "ember/graphics/nodes/Node.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/graphics/view/GLView.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <random>
#include <sstream>

namespace ember {

namespace {

// Guards the active console: log reads it under this lock, so a console
// cleared here is no longer in use once setActive returns.
std::mutex activeMutex;
// Read without the lock first, so log costs nothing while no console is set.
std::atomic<Console*> activeConsole{nullptr};

// One byte more than the longest reply, so vsnprintf's terminating zero fits and a full
// kMaxReplyLength characters can still be kept.
constexpr size_t kReplyBufferSize = Console::kMaxReplyLength + 1;

// The printf format attribute lets GCC and Clang check each call's arguments against its format
// string.
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formatted like a reply write: cut at kMaxReplyLength, no zero byte.
void appendFormat(std::string& out, const char* format, ...) {
    char buffer[kReplyBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole expansion would have had, not what fit. A
    // 20000-character expansion returns 20000 while the buffer holds 16385 characters, so the
    // append below takes the smaller count.
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result is an encoding error and zero means there is nothing to add; either way
    // the reply is left as it was.
    if (length <= 0) return;
    out.append(buffer, std::min(static_cast<size_t>(length), Console::kMaxReplyLength));
}

// The three fixed replies clients have always received with their zero byte.
void appendWithZero(std::string& out, const char* text) {
    out.append(text);
    // std::string keeps embedded zeros, so the zero byte becomes part of the reply bytes.
    out.push_back('\0');
}

// A piece counts as a float when a stream read, not skipping white space,
// consumes all of it without error.
bool isCompleteFloat(const std::string& piece) {
    if (piece.empty()) return false;
    std::istringstream stream(piece);
    // The classic locale makes the decimal point '.' whatever the global locale is.
    stream.imbue(std::locale::classic());
    float value = 0;
    // With noskipws a leading space fails the read, so " 1.5" is refused. The peek for end of
    // stream refuses trailing characters, so "1.5x" is refused too.
    stream >> std::noskipws >> value;
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof();
}

// Accepts only a whole base-10 integer with nothing around it: "3" and "-1" parse, while " 3",
// "3x" and out-of-range values do not.
bool parseInt(const std::string& piece, long& value) {
    // strtol would skip leading white space on its own, so it is refused here first.
    if (piece.empty() || std::isspace(static_cast<unsigned char>(piece[0]))) return false;
    // strtol sets errno only on overflow, so it is cleared before the call to tell a fresh ERANGE
    // from an old one.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(piece.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Every single space splits, so "a  b" gives "a", "" and "b". An empty text gives one empty piece,
// so the result is never empty.
std::vector<std::string> splitAtEverySpace(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t space = text.find(' ', start);
        // On the last piece space is npos, and npos minus start is still longer than the rest, so
        // substr takes everything to the end.
        pieces.push_back(text.substr(start, space - start));
        if (space == std::string::npos) return pieces;
        start = space + 1;
    }
}

// Drops the empty pieces, so runs of spaces act as one: "640  480 1" gives three words.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    for (const std::string& piece : splitAtEverySpace(text)) {
        if (!piece.empty()) words.push_back(piece);
    }
    return words;
}

// Engine sizes are finite in practice; this keeps a stray NaN or huge value
// from becoming undefined behaviour in a report.
int truncated(float value) {
    if (!std::isfinite(value)) return 0;
    // static_cast<float>(INT_MAX) rounds up to 2^31, so any value from there upward clamps; 1e12
    // gives INT_MAX instead of an out-of-range conversion.
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int randomTouchId() {
    // Seeded once from the current time, on the first call.
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    // Clearing the top bit keeps the id in 0 to 2^31-1, so it is never negative as an int.
    return static_cast<int>(generator() & 0x7fffffff);
}

// The GLView touch handlers take arrays; this wraps one touch into one-element arrays. Passing the
// handler as a member pointer lets one helper serve begin, move and end. Nothing happens while
// there is no view.
void sendTouch(void (GLView::*handler)(int, intptr_t[], float[], float[]), int id, float x, float y) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    (view->*handler)(1, ids, xs, ys);
}

// Names stay inside the writable folder: no separators, no "." or "..",
// no hidden files, nothing a shell or another platform reads specially.
bool isSafeFileName(const std::string& name) {
    // For example "save.json" passes, while "a/b", "..", ".hidden" and "my file" are refused.
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

// Decodes the text four characters at a time, each group on its own. False
// when a group is malformed or characters are left over, so no partial file
// is ever written.
bool decodeGroups(const std::string& text, std::string& bytes) {
    // Base64 text comes in groups of four characters; an empty text passes with no bytes, so an
    // empty upload makes an empty file.
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        // Four base64 characters decode to at most three bytes, which leaves room to spare here.
        unsigned char group[6];
        size_t length = 0;
        if (base64DecodeInto(reinterpret_cast<const unsigned char*>(text.data() + i), 4, group, &length) !=
            0) {
            return false;
        }
        bytes.append(reinterpret_cast<const char*>(group), length);
    }
    return true;
}

// Writes one line per node, with as many dashes as its depth, and returns the count of the node
// and all its descendants. A scene with two leaf children prints its own line and two "-" lines,
// and returns 3. Recursion goes as deep as the tree.
int printSceneGraph(std::string& out, Node* node, int depth) {
    out.append(static_cast<size_t>(depth), '-');
    appendFormat(out, " %s\n", node->getDescription().c_str());
    int total = 1;
    for (Node* child : node->getChildren())
        total += printSceneGraph(out, child, depth + 1);
    return total;
}

const char* projectionName(Director::Projection projection) {
    switch (projection) {
    case Director::PROJECTION_2D:
        return "2d";
    case Director::PROJECTION_3D:
        return "3d";
    case Director::PROJECTION_CUSTOM:
        return "custom";
    }
    // Reached only for a value outside the three enumerators handled above.
    return "unknown";
}

} // namespace

// ---- life and the active console -------------------------------------------

Console::Console() : queuedOutput_(std::make_shared<QueuedOutput>()) {
    // commands_ is a std::map keyed by name, so help lists the commands in name order, not in the
    // order they are added here.
    addCommand("allocator", "Display allocator diagnostics for all allocators", &Console::commandAllocator);
    addCommand("config", "Print the Configuration object", &Console::commandConfig);
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               &Console::commandDebugMsg);
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               &Console::commandDirector);
    addCommand("exit", "Close connection to the console", &Console::commandExit);
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               &Console::commandFileUtils);
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ", &Console::commandFps);
    addCommand("help", "Print this message", &Console::commandHelp);
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               &Console::commandProjection);
    addCommand("resolution",
               "Change or print the window resolution. Args: [width height resolution_policy | ]",
               &Console::commandResolution);
    addCommand("scenegraph", "Print the scene graph", &Console::commandSceneGraph);
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               &Console::commandTexture);
    addCommand("touch",
               "simulate touch event via console, type -h or [touch help] to list supported directives",
               &Console::commandTouch);
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]", &Console::commandUpload);
    addCommand("version", "print version string ", &Console::commandVersion);
}

Console::~Console() {
    // A director that forgot to clear its console must not leave log
    // writing into freed memory.
    std::lock_guard<std::mutex> lock(activeMutex);
    // The compare and clear happen under the lock, so a forwardToActive already inside this
    // console finishes before the pointer is cleared.
    if (activeConsole.load() == this) activeConsole.store(nullptr);
}

void Console::setActive(Console* console) {
    // The log lives below the console and learns of it here.
    setLogForwarder(&Console::forwardToActive);
    std::lock_guard<std::mutex> lock(activeMutex);
    activeConsole.store(console);
}

Console* Console::getActive() {
    // Read without the lock; the console returned may be cleared right after.
    return activeConsole.load();
}

void Console::forwardToActive(const char* text, size_t length) {
    // Only the load taken under the lock below counts, because another thread may clear the
    // console between the two loads.
    if (!text || !activeConsole.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(activeMutex);
    if (Console* console = activeConsole.load()) console->appendDebugMessage(text, length);
}

void Console::appendDebugMessage(const char* text, size_t length) {
    // While forwarding is off, messages are dropped rather than kept for later.
    if (!forwardDebugMessages_.load()) return;
    std::lock_guard<std::mutex> lock(debugMessagesMutex_);
    // Builds the string from exactly length bytes, so the text needs no terminating zero.
    debugMessages_.emplace_back(text, length);
    // Nothing drains the list while no one reads it; keep the newest.
    while (debugMessages_.size() > kMaxDebugMessages)
        debugMessages_.pop_front();
}

std::vector<std::string> Console::takeDebugMessages() {
    // Copy and clear happen under the same lock, so a message appended meanwhile lands in this
    // result or the next one, never in neither.
    std::lock_guard<std::mutex> lock(debugMessagesMutex_);
    std::vector<std::string> messages(debugMessages_.begin(), debugMessages_.end());
    debugMessages_.clear();
    return messages;
}

// ---- running commands ------------------------------------------------------

void Console::addCommand(const char* name, const char* help,
                         void (Console::*handler)(const std::string&, std::string&)) {
    Command command;
    command.name = name;
    command.help = help;
    // The callback captures this, so it is only valid while this console lives.
    command.callback = [this, handler](const std::string& args, std::string& reply) {
        (this->*handler)(args, reply);
    };
    // emplace keeps the first command registered under a name; a second registration with the same
    // name is ignored.
    commands_.emplace(command.name, std::move(command));
}

bool Console::runCommand(const std::string& line, std::string& reply) {
    size_t end = line.size();
    // Strips any run of trailing CR and LF: "fps on\r\n" becomes "fps on".
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    std::string text = line.substr(0, end);

    // Only the first space splits, so the arguments keep any further spaces. "fps  on" gives
    // arguments " on", which matches no directive. An empty line gives the name "", which finds no
    // command.
    size_t space = text.find(' ');
    std::string name = text.substr(0, space);
    std::string args = space == std::string::npos ? std::string() : text.substr(space + 1);

    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    it->second.callback(args, reply);
    return true;
}

void Console::queue(std::function<void(std::string& out)> report) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Without a scheduler the report is dropped, and nothing is ever replied for it.
    if (!scheduler) return;
    // The shared buffer, not the console: the console may be gone by the
    // time the main loop runs this.
    std::shared_ptr<QueuedOutput> output = queuedOutput_;
    scheduler->performFunctionInMainLoop([output, report] {
        std::string bytes;
        report(bytes);
        // A report that wrote nothing, such as a pure action, leaves the shared buffer and its
        // lock untouched.
        if (bytes.empty()) return;
        std::lock_guard<std::mutex> lock(output->mutex);
        output->bytes += bytes;
    });
}

std::string Console::takeQueuedReplies() {
    std::lock_guard<std::mutex> lock(queuedOutput_->mutex);
    std::string bytes;
    // The swap empties the shared buffer in the same locked step that takes its contents.
    bytes.swap(queuedOutput_->bytes);
    return bytes;
}

// ---- the commands ----------------------------------------------------------

void Console::commandAllocator(const std::string&, std::string& reply) {
    appendFormat(reply, "allocator diagnostics not available. "
                        "EM_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in emConfig");
}

void Console::commandConfig(const std::string&, std::string&) {
    // The reply stays empty here; the text, ending with the "> " prompt, arrives through
    // takeQueuedReplies.
    queue([](std::string& out) {
        out += Configuration::getInstance()->getInfo();
        out += "> ";
    });
}

void Console::commandDebugMsg(const std::string& args, std::string& reply) {
    // Any other argument, empty included, only reports the current state.
    if (args == "on" || args == "off") {
        forwardDebugMessages_.store(args == "on");
        return;
    }
    appendFormat(reply, "Debug message is: %s\n", forwardDebugMessages_.load() ? "on" : "off");
}

void Console::commandDirector(const std::string& args, std::string& reply) {
    if (args == "help" || args == "-h") {
        appendFormat(reply,
                     "available director directives:\n"
                     "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU "
                     "consumption\n"
                     "\tend, exit this app.\n"
                     "\tresume, resume all scheduled timers\n"
                     "\tstop, Stops the animation. Nothing will be drawn.\n"
                     "\tstart, Restart the animation again, Call this function only if [director stop] "
                     "was called earlier\n");
        return;
    }
    // Every directive runs on the main thread: the animation and the frame
    // loop belong to it.
    void (Director::*action)() = nullptr;
    if (args == "pause") {
        action = &Director::pause;
    } else if (args == "resume") {
        action = &Director::resume;
    } else if (args == "end") {
        action = &Director::end;
    } else if (args == "stop") {
        action = &Director::stopAnimation;
    } else if (args == "start") {
        action = &Director::startAnimation;
    } else {
        // An unknown directive returns with no reply at all.
        return;
    }
    // The member pointer is captured by value and applied to whatever director exists when the
    // main loop runs it.
    queue([action](std::string&) { (Director::getInstance()->*action)(); });
}

void Console::commandExit(const std::string&, std::string&) {
    // There is no connection to close: commands come from inside the process.
}

void Console::commandFileUtils(const std::string& args, std::string& reply) {
    if (args == "flush") {
        // The flush replies nothing, neither now nor when the main loop runs it.
        queue([](std::string&) { FileUtils::getInstance()->purgeCachedEntries(); });
        return;
    }
    if (!args.empty()) {
        appendFormat(reply, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                     args.c_str());
        return;
    }
    queue([](std::string& out) {
        FileUtils* files = FileUtils::getInstance();
        out += "\nSearch Paths:\n";
        for (const std::string& path : files->getSearchPaths())
            appendFormat(out, "%s\n", path.c_str());
        out += "\nResolution Order:\n";
        for (const std::string& order : files->getSearchResolutionsOrder())
            appendFormat(out, "%s\n", order.c_str());
        out += "\nWriteble Path:\n";
        appendFormat(out, "%s\n", files->getWritablePath().c_str());
        out += "\nFull Path Cache:\n";
        for (const auto& [name, fullPath] : files->getFullPathCache()) {
            appendFormat(out, "%s -> %s\n", name.c_str(), fullPath.c_str());
        }
        out += "> ";
    });
}

void Console::commandFps(const std::string& args, std::string& reply) {
    if (args == "on" || args == "off") {
        bool on = args == "on";
        // The change is queued while the state report below is read at once, so "fps on" followed
        // by "fps" before the main loop runs still reports off.
        queue([on](std::string&) { Director::getInstance()->setDisplayStats(on); });
        return;
    }
    appendFormat(reply, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
}

void Console::commandHelp(const std::string&, std::string& reply) {
    appendWithZero(reply, "\nAvailable commands:\n");
    for (const auto& entry : commands_) {
        const Command& command = entry.second;
        appendFormat(reply, "\t%s", command.name.c_str());
        // Pads the name column with 3 minus length/8 tabs: "fps" gets three and "director" (eight
        // characters) gets two. At 24 characters or more the count is zero or negative and the
        // loop adds none.
        int tabs = 3 - static_cast<int>(command.name.size() / 8);
        for (int i = 0; i < tabs; ++i)
            reply.push_back('\t');
        appendFormat(reply, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(const std::string& args, std::string& reply) {
    // "custom" is reported but cannot be set from here.
    if (args == "2d" || args == "3d") {
        Director::Projection projection = args == "2d" ? Director::PROJECTION_2D : Director::PROJECTION_3D;
        queue([projection](std::string&) { Director::getInstance()->setProjection(projection); });
        return;
    }
    if (args.empty()) {
        appendFormat(reply, "Current projection: %s\n",
                     projectionName(Director::getInstance()->getProjection()));
        return;
    }
    appendFormat(reply, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
}

void Console::commandResolution(const std::string& args, std::string& reply) {
    Director* director = Director::getInstance();
    if (args.empty()) {
        GLView* view = director->getOpenGLView();
        // Pixels are points times the content scale factor: 480 points at scale 2 show as 960
        // pixels. Without a view, the design size and visible rect show as zero and the policy as
        // UNKNOWN.
        Size points = director->getWinSize();
        float scale = director->getContentScaleFactor();
        Size design = view ? view->getDesignResolutionSize() : Size();
        // The policy is printed as its integer value.
        int policy = static_cast<int>(view ? view->getResolutionPolicy() : ResolutionPolicy::UNKNOWN);
        Rect visible = view ? view->getVisibleRect() : Rect();
        appendFormat(reply,
                     "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                     "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                     truncated(points.width), truncated(points.height), truncated(points.width * scale),
                     truncated(points.height * scale), truncated(design.width), truncated(design.height),
                     policy, truncated(visible.origin.x), truncated(visible.origin.y),
                     truncated(visible.size.width), truncated(visible.size.height));
        return;
    }

    // A zero, negative or non-finite size would poison the view's scales,
    // and a policy outside the known five has no meaning.
    std::vector<std::string> words = splitWords(args);
    long policy = -1;
    // "1024 768 2" passes this check, while "1024 768" fails on the count and "1024 768 2.5" fails
    // parseInt.
    if (words.size() != 3 || !isCompleteFloat(words[0]) || !isCompleteFloat(words[1]) ||
        !parseInt(words[2], policy)) {
        appendFormat(reply, "resolution: invalid arguments.\n");
        return;
    }
    float width = static_cast<float>(utils::atof(words[0].c_str()));
    float height = static_cast<float>(utils::atof(words[1].c_str()));
    // Both float checks are kept even after isCompleteFloat, so any value atof turns into a
    // non-finite or non-positive size is still refused.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || policy < 0 ||
        policy > static_cast<long>(ResolutionPolicy::FIXED_WIDTH)) {
        appendFormat(reply, "resolution: invalid arguments.\n");
        return;
    }
    ResolutionPolicy resolutionPolicy = static_cast<ResolutionPolicy>(policy);
    queue([width, height, resolutionPolicy](std::string&) {
        // The view is looked up again when the queued function runs, because it may be gone by
        // then.
        if (GLView* view = Director::getInstance()->getOpenGLView()) {
            view->setDesignResolutionSize(width, height, resolutionPolicy);
        }
    });
}

void Console::commandSceneGraph(const std::string&, std::string&) {
    queue([](std::string& out) {
        out += "\n";
        int total = 0;
        // Reports "Total Nodes: 0" when no scene is running.
        if (Scene* scene = Director::getInstance()->getRunningScene()) total = printSceneGraph(out, scene, 0);
        appendFormat(out, "Total Nodes: %d\n", total);
        out += "> ";
    });
}

void Console::commandTexture(const std::string& args, std::string& reply) {
    if (args == "flush") {
        queue([](std::string&) {
            if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
        });
        return;
    }
    if (!args.empty()) {
        appendFormat(reply, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                     args.c_str());
        return;
    }
    queue([](std::string& out) {
        if (TextureCache* cache = Director::getInstance()->getTextureCache())
            out += cache->getCachedTextureInfo();
        out += "> ";
    });
}

void Console::commandTouch(const std::string& args, std::string& reply) {
    if (args == "help" || args == "-h") {
        appendFormat(reply, "available touch directives:\n"
                            "\ttap x y: simulate touch tap at (x,y)\n"
                            "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n");
        return;
    }
    // The first piece always exists, because splitAtEverySpace never returns an empty list. A
    // double space makes an empty piece, which fails isCompleteFloat, so "tap 1  2" is refused.
    std::vector<std::string> pieces = splitAtEverySpace(args);
    auto allFloats = [&pieces] {
        // Starts at 1 so that only the coordinates after the directive are checked.
        for (size_t i = 1; i < pieces.size(); ++i) {
            if (!isCompleteFloat(pieces[i])) return false;
        }
        return true;
    };
    auto value = [&pieces](size_t i) { return static_cast<float>(utils::atof(pieces[i].c_str())); };

    if (pieces[0] == "tap" && pieces.size() == 3 && allFloats()) {
        queueTap(value(1), value(2));
    } else if (pieces[0] == "swipe" && pieces.size() == 5 && allFloats()) {
        queueSwipe(value(1), value(2), value(3), value(4));
    } else {
        appendFormat(reply, "touch: invalid arguments.\n");
    }
}

void Console::queueTap(float x, float y) {
    // Each gesture gets a fresh id, kept in touchId_ for getTouchId.
    touchId_ = randomTouchId();
    int id = touchId_;
    // Begin and end go in one queued function, so no frame runs between them.
    queue([id, x, y](std::string&) {
        sendTouch(&GLView::handleTouchesBegin, id, x, y);
        sendTouch(&GLView::handleTouchesEnd, id, x, y);
    });
}

void Console::queueSwipe(float x1, float y1, float x2, float y2) {
    touchId_ = randomTouchId();
    int id = touchId_;
    queue([id, x1, y1](std::string&) { sendTouch(&GLView::handleTouchesBegin, id, x1, y1); });

    // One move per unit along the longer axis, both axes on the straight
    // line; past kMaxSwipeSteps the moves spread evenly instead.
    double dx = static_cast<double>(x2) - x1;
    double dy = static_cast<double>(y2) - y1;
    // The move count follows the longer axis. From (0,0) to (10,4), distance is 10, so 9 moves at
    // step 1 with t = i/10 give (1,0.4) to (9,3.6), then the end at (10,4). At distance 5000, 4999
    // exceeds kMaxSwipeSteps, so 1000 moves at step 5000/1001 ≈ 4.995 are used instead.
    double distance = std::max(std::fabs(dx), std::fabs(dy));
    int moves = 0;
    double step = 1.0;
    // At a distance of 1 or less there are no moves, only begin and end, and the division by a
    // zero distance below never runs.
    if (distance > 1.0) {
        double unitMoves = std::ceil(distance) - 1.0;
        if (unitMoves > kMaxSwipeSteps) {
            moves = kMaxSwipeSteps;
            step = distance / (kMaxSwipeSteps + 1);
        } else {
            moves = static_cast<int>(unitMoves);
        }
    }
    for (int i = 1; i <= moves; ++i) {
        double t = i * step / distance;
        float x = static_cast<float>(x1 + dx * t);
        float y = static_cast<float>(y1 + dy * t);
        // Each move is queued on its own, so each is its own main-loop function.
        queue([id, x, y](std::string&) { sendTouch(&GLView::handleTouchesMove, id, x, y); });
    }

    queue([id, x2, y2](std::string&) { sendTouch(&GLView::handleTouchesEnd, id, x2, y2); });
}

void Console::commandUpload(const std::string& args, std::string& reply) {
    size_t space = args.find(' ');
    std::string name = args.substr(0, space);
    // Without a space there is no data, and an empty file is written.
    std::string data = space == std::string::npos ? std::string() : args.substr(space + 1);

    if (!isSafeFileName(name)) {
        appendWithZero(reply, "upload: invalid file name!\n");
        return;
    }
    if (writablePath_.empty()) {
        appendWithZero(reply, "can't create file!\n");
        return;
    }
    std::string bytes;
    if (!decodeGroups(data, bytes)) {
        appendFormat(reply, "upload: invalid base64 data!\n");
        return;
    }

    std::string path = writablePath_;
    // Safe to read back() because an empty writable path was refused above.
    if (path.back() != '/') path += '/';
    path += name;
    // "wb" truncates an existing file of the same name.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        appendWithZero(reply, "can't create file!\n");
        return;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is counted too, since buffered bytes can fail to reach the file only when it is
    // closed.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        // A cut file would pass for a complete one.
        std::remove(path.c_str());
        log("Console: writing %s failed", path.c_str());
        appendFormat(reply, "upload: can't write file!\n");
    }
}

void Console::commandVersion(const std::string&, std::string& reply) {
    appendFormat(reply, "%s\n", engineVersion());
}

} // namespace ember
