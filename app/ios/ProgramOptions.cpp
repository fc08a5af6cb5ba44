/*
 * Turns the command line into ProgramOptions and, when --script is given, reads the script and
 * parses it into ScriptCommands. The options are scanned first and the script is read only after
 * the scan, so --script may come before or after the options it works with. The helpers accept
 * only whole, bounded values: counts without a sign, finite coordinates within ±1e6, and shot
 * names with no path separator. Each failure leaves one message in error and returns false.
 */
#include "app/ios/ProgramOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whole-text integers only: "12abc", "", "-3", "1\0" 2" and overflow are refused
// (the end is checked against the text's size, so a zero byte cannot cut it short).
bool parseCount(const std::string& text, int64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // errno is cleared so that only this call can set ERANGE; "99999999999999999999" sets it and
    // is refused.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The parse must stop exactly at the end: "12abc" stops at 'a' and is refused.
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    value = parsed;
    return true;
}

bool parseCoordinate(const std::string& text, float& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also takes forms such as "1e3", "inf" and "nan". isfinite refuses the last two, the
    // bounds refuse "1e7", and ERANGE refuses an underflow such as "1e-400".
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(parsed) || parsed < -1e6 ||
        parsed > 1e6)
        return false;
    value = static_cast<float>(parsed);
    return true;
}

// A shot is written inside the shots folder and nowhere else.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        // This refuses both separators and every control byte, so "a/b" and "..\x" fail. Bytes of
        // 0x80 and above pass, so UTF-8 names are kept.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool readAll(int fd, std::string& text, std::string& error, const std::string& name) {
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            // A read cut short by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            error = "cannot read the script " + name + ": " + std::strerror(errno);
            return false;
        }
        // A read of zero bytes is the end of the stream, so everything read so far is the script.
        if (got == 0) return true;
        text.append(chunk, static_cast<size_t>(got));
        // The size is checked after each chunk, so the text can run up to one chunk past the limit
        // before it is refused. For standard input, which has no size to stat, this is the only
        // bound.
        if (text.size() > kMaxScriptBytes) {
            error = "the script " + name + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
            return false;
        }
    }
}

// A regular file, or "-" for standard input, of at most kMaxScriptBytes. Folders,
// pipes given by name and devices are refused without being read.
bool readScript(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    // Standard input is read with blocking reads until it ends.
    if (path == "-") return readAll(STDIN_FILENO, text, error, "on standard input");
    const std::string name = host::printablePath(path);
    // Non-blocking: opening a named pipe must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot read the script " + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = "cannot read the script " + name + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = "the script " + name + " is not a regular file";
        ok = false;
    } else if (static_cast<uint64_t>(info.st_size) > kMaxScriptBytes) {
        error = "the script " + name + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        ok = false;
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        // With O_NONBLOCK cleared, reads wait for data instead of failing with EAGAIN.
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        ok = readAll(fd, text, error, name);
    }
    ::close(fd);
    return ok;
}

} // namespace

const char* programUsage() {
    return "Usage: morvane [options]\n"
           "  --headless        draw offscreen, without a window\n"
           "  --frames N        stop cleanly after N frames\n"
           "  --script FILE     scripted input (a file of at most 1 MiB, or - for standard\n"
           "                    input), one command a line:\n"
           "                      wait N | tap X Y | down X Y | move X Y | up X Y | shot NAME | quit\n"
           "                    (X Y in window points, origin top-left)\n"
           "  --shots DIR       folder the script's shots are written to (PNG)\n"
           "  --data-dir DIR    saved game and caches\n"
           "  --resources DIR   the resource bundle; without it the folder named by the\n"
           "                    environment variable MORVANE_RESOURCES (relative to the\n"
           "                    current folder), else bundle/ beside the program\n"
           "  --stats           show frames per second, draw calls and vertices at the\n"
           "                    bottom left\n"
           "  --verbose         also print what the stand-ins for the phone's outside\n"
           "                    services (adverts, sharing) are asked and answer\n"
           "  --help            this text\n"
           "Exit status: 0 after a clean stop (the window closed, also by another\n"
           "program; quit; the end of --frames; SIGINT or SIGTERM), 1 when the game\n"
           "cannot start (no resource bundle, one without the game's files, no GL) or\n"
           "a shot cannot be written, 2 for a bad option, option value (MORVANE_RESOURCES\n"
           "included) or script line, 3 when the connection to the display was lost\n"
           "(the saved keys are written first), 4 when another copy of morvane is using\n"
           "the data folder (nothing in it is touched).\n";
}

bool parseScript(const std::string& text, std::vector<ScriptCommand>& commands, std::string& error) {
    // A byte-order mark, as some editors write one, is not part of the first line.
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::istringstream lines(text.substr(start));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // This accepts CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> parts;
        // The line is split on any run of whitespace, so tabs and repeated spaces between words
        // are accepted.
        for (std::string word; words >> word;)
            parts.push_back(word);
        // Blank lines and lines starting with '#' are skipped but still counted, so the line
        // numbers in errors match the file.
        if (parts.empty() || parts[0][0] == '#') continue;

        ScriptCommand command;
        command.line = number;
        const std::string& verb = parts[0];
        bool ok = false;
        if (verb == "wait") {
            command.kind = ScriptCommand::Kind::Wait;
            // parseCount allows zero, so "wait 0" is accepted.
            ok = parts.size() == 2 && parseCount(parts[1], command.frames);
        } else if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
            command.kind = verb == "tap"    ? ScriptCommand::Kind::Tap
                           : verb == "down" ? ScriptCommand::Kind::Down
                           : verb == "move" ? ScriptCommand::Kind::Move
                                            : ScriptCommand::Kind::Up;
            // Exactly two coordinates are required; "tap 10" and "tap 1 2 3" both fail.
            ok = parts.size() == 3 && parseCoordinate(parts[1], command.x) &&
                 parseCoordinate(parts[2], command.y);
        } else if (verb == "shot") {
            command.kind = ScriptCommand::Kind::Shot;
            ok = parts.size() == 2 && isPlainFileName(parts[1]);
            if (ok) command.name = parts[1];
        } else if (verb == "quit") {
            command.kind = ScriptCommand::Kind::Quit;
            ok = parts.size() == 1;
        }
        // An unknown verb never sets ok, so it falls through to this error.
        if (!ok) {
            error = "script line " + std::to_string(number) + ": cannot read \"" + printableLine(line) + "\"";
            return false;
        }
        // If a later line fails, the commands pushed before it stay in the vector.
        commands.push_back(command);
    }
    return true;
}

bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        // A null argv entry becomes the empty string and is then reported as an unknown option.
        const std::string option = argv[i] ? argv[i] : "";
        // value consumes the next argument by advancing i. A missing or empty value is refused
        // with the same message.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || !argv[i + 1]) {
                error = "option " + option + " needs a value";
                return false;
            }
            // The next argument is taken even when it looks like an option: "--shots --headless"
            // sets shotsDir to "--headless".
            out = argv[++i];
            if (out.empty()) {
                error = "option " + option + " needs a value";
                return false;
            }
            return true;
        };
        if (option == "--headless") {
            options.headless = true;
        } else if (option == "--stats") {
            options.stats = true;
        } else if (option == "--verbose") {
            options.verbose = true;
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--frames") {
            std::string text;
            if (!value(text)) return false;
            // Zero is refused here, so "--frames 0" is an error rather than "no limit".
            if (!parseCount(text, options.frames) || options.frames <= 0) {
                error = "option --frames needs a positive whole number, not \"" + printableLine(text) + "\"";
                return false;
            }
        } else if (option == "--script") {
            // A repeated option overwrites the earlier value; the last one wins.
            if (!value(options.scriptPath)) return false;
        } else if (option == "--shots") {
            if (!value(options.shotsDir)) return false;
        } else if (option == "--data-dir") {
            if (!value(options.dataDir)) return false;
        } else if (option == "--resources") {
            if (!value(options.resourcesDir)) return false;
        } else {
            error = "unknown option \"" + printableLine(option) + "\"";
            return false;
        }
    }
    if (!options.scriptPath.empty()) {
        std::string text;
        if (!readScript(options.scriptPath, text, error)) return false;
        if (!parseScript(text, options.script, error)) {
            // The script's path is put in front of the line error, so the message names the file
            // as well as the line.
            error = host::printablePath(options.scriptPath) + ": " + error;
            return false;
        }
    }
    return true;
}
