#pragma once

#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct _FcConfig;

namespace host {

// The fonts text is drawn with: a private fontconfig configuration holding
// only the project's own font files (WenQuanYi Micro Hei as the system font,
// DejaVu for Latin text), so the result never depends on the machine's or the
// user's font settings. Faces are opened on first use and kept. Not thread
// safe: text is drawn on the main thread.
class FontRegistry {
public:
    FontRegistry();
    // Only these files (tests).
    explicit FontRegistry(const std::vector<std::string>& files);
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // The face a name asks for: a family, full or PostScript name (any case),
    // or one of the names the game's art was made with ("宋体", "Helvetica",
    // "Verdana-Bold"...), which stand for the nearest face here. Null when the
    // name is unknown.
    FT_FaceRec_* find(const std::string& name);
    // Chinese-capable face used for unknown names and for characters the
    // asked-for face lacks; null when its file is not installed.
    FT_FaceRec_* systemFace();

    FT_LibraryRec_* library() const { return library_; }
    size_t faceCount() const { return entries_.size(); }

    // "fonts/Marker Felt.ttf" -> "Marker Felt": the last path component
    // without its extension, as font files of the application are named.
    static std::string bareFontName(const std::string& name);

private:
    struct Entry {
        std::string file;
        int index = 0;
        int weight = 0;
        int slant = 0;
        std::vector<std::string> families; // lower case
        std::vector<std::string> names;    // full and PostScript names, lower case
        FT_FaceRec_* face = nullptr;
    };

    void addFile(const std::string& path);
    void addFaces(const std::string& path);
    FT_FaceRec_* open(Entry& entry);
    Entry* lookup(const std::string& lowerName);

    FT_LibraryRec_* library_ = nullptr;
    _FcConfig* config_ = nullptr;
    std::vector<Entry> entries_;
    bool systemLooked_ = false;
    FT_FaceRec_* system_ = nullptr;
};

} // namespace host
