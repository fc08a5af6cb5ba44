/*
 * Maps font names asked for by text to FreeType faces, drawn only from a fixed list of font files.
 * The constructor starts FreeType, builds a private fontconfig configuration and passes each file
 * to addFile. addFile checks the file, then addFaces copies each face's names, weight, slant and
 * index into entries_. find lowercases a name and looks it up by full or PostScript name, then by
 * family, then through the alias table. It opens the face lazily. The registry owns every face it
 * opens and releases them in the destructor; systemFace caches one lookup of the default family.
 */
#include "host/text/FontRegistry.h"

#include "host/text/PrintableLine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace host {
namespace {

// Installed by the project's setup (fonts-wqy-microhei, fonts-dejavu-core).
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
};

const char kSystemFamily[] = "wenquanyi micro hei";

// Names the game's texts ask for that no installed face carries, each with the
// face that stands in for it (lower case).
struct Alias {
    const char* name;
    const char* face;
};
// Names are compared after lower(), so both columns must be lower case; non-ASCII names match byte
// for byte.
const Alias kAliases[] = {
    {"宋体", kSystemFamily},
    {"simsun", kSystemFamily},
    {"黑体", kSystemFamily},
    {"simhei", kSystemFamily},
    {"helvetica", "dejavu sans"},
    {"helvetica-bold", "dejavu sans bold"},
    {"arial", "dejavu sans"},
    {"arialmt", "dejavu sans"},
    {"arial-boldmt", "dejavu sans bold"},
    {"verdana", "dejavu sans"},
    {"verdana-bold", "dejavu sans bold"},
    {"marker felt", "dejavu sans"},
    {"markerfelt-thin", "dejavu sans"},
    {"markerfelt-wide", "dejavu sans bold"},
};

// ASCII letters only: the other bytes of UTF-8 names are compared as they are.
std::string lower(const char* text) {
    std::string result(text);
    // Only A–Z are shifted; bytes of multibyte UTF-8 sequences are all 0x80 or above, so names
    // stay valid UTF-8.
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::vector<std::string> strings(FcPattern* pattern, const char* object) {
    std::vector<std::string> result;
    FcChar8* value = nullptr;
    // A property may hold several values, one per index, for example one per language; n walks
    // until fontconfig reports no match.
    for (int n = 0; FcPatternGetString(pattern, object, n, &value) == FcResultMatch; ++n) {
        result.push_back(lower(reinterpret_cast<const char*>(value)));
    }
    return result;
}

bool listed(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& item : list) {
        if (item == name) return true;
    }
    return false;
}

// Why `path` cannot be handed to fontconfig, or "": a folder would be scanned
// for fonts of the machine's, and a missing or empty file reads as no font.
std::string fileProblem(const std::string& path) {
    struct stat info {};
    // errno is read right after stat, before another call can overwrite it.
    int error = ::stat(path.c_str(), &info) == 0 ? 0 : errno;
    if (error == ENOENT) return "is missing";
    if (error == 0 && !S_ISREG(info.st_mode)) return "is not a file";
    if (error == 0 && info.st_size == 0) return "is empty";
    // Any stat failure other than ENOENT, and a file without read permission, falls through to the
    // "cannot be read" message with the system's text.
    if (error == 0 && ::access(path.c_str(), R_OK) != 0) error = errno;
    return error == 0 ? std::string() : std::string("cannot be read (") + std::strerror(error) + ")";
}

int distanceFromRegular(int weight, int slant) {
    // A non-roman slant adds 1000, which outweighs any weight gap. For example, roman regular
    // scores 0, roman bold |200−80| = 120, and italic regular 1000.
    return std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
}

} // namespace

FontRegistry::FontRegistry()
    : FontRegistry(std::vector<std::string>(std::begin(kFontFiles), std::end(kFontFiles))) {}

FontRegistry::FontRegistry(const std::vector<std::string>& files) {
    // Without FreeType, config_ stays null and no file is added, so every find returns null.
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        std::fprintf(stderr, "morvane: FreeType could not start; text cannot be drawn\n");
        return;
    }
    // A configuration of our own, never the default one: the user's fonts.conf
    // and installed fonts must not change how text looks or measures.
    config_ = FcConfigCreate();
    if (!config_) return;
    for (const std::string& path : files)
        addFile(path);
}

FontRegistry::~FontRegistry() {
    for (Entry& entry : entries_) {
        if (entry.face) FT_Done_Face(entry.face);
    }
    if (config_) FcConfigDestroy(config_);
    if (library_) FT_Done_FreeType(library_);
}

void FontRegistry::addFile(const std::string& path) {
    std::string problem = fileProblem(path);
    if (problem.empty()) {
        // Comparing the entry count before and after shows whether this file yielded any face; a
        // refused add and a file with no faces give the same message.
        const size_t before = entries_.size();
        if (FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(path.c_str()))) addFaces(path);
        if (entries_.size() == before) problem = "is not a font file that can be read (damaged?)";
    }
    if (!problem.empty())
        std::fprintf(stderr, "morvane: font file %s %s; install the project's fonts\n",
                     printablePath(path).c_str(), problem.c_str());
}

void FontRegistry::addFaces(const std::string& path) {
    // The application set holds faces from every file added so far; the path test below keeps only
    // those of this file.
    FcFontSet* set = FcConfigGetFonts(config_, FcSetApplication);
    if (!set) return;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* pattern = set->fonts[i];
        FcChar8* patternFile = nullptr;
        if (FcPatternGetString(pattern, FC_FILE, 0, &patternFile) != FcResultMatch) continue;
        if (path != reinterpret_cast<const char*>(patternFile)) continue;
        Entry entry;
        entry.file = path;
        // Return codes are ignored, so a missing property leaves the field as Entry initialised
        // it.
        FcPatternGetInteger(pattern, FC_INDEX, 0, &entry.index);
        FcPatternGetInteger(pattern, FC_WEIGHT, 0, &entry.weight);
        FcPatternGetInteger(pattern, FC_SLANT, 0, &entry.slant);
        entry.families = strings(pattern, FC_FAMILY);
        entry.names = strings(pattern, FC_FULLNAME);
        for (std::string& name : strings(pattern, FC_POSTSCRIPT_NAME))
            entry.names.push_back(name);
        entries_.push_back(std::move(entry));
    }
}

FT_FaceRec_* FontRegistry::open(Entry& entry) {
    // A failed open leaves face null, so a later call tries again; without a library nothing is
    // opened.
    if (!entry.face && library_) {
        FT_Face face = nullptr;
        if (FT_New_Face(library_, entry.file.c_str(), entry.index, &face) == 0) entry.face = face;
    }
    return entry.face;
}

FontRegistry::Entry* FontRegistry::lookup(const std::string& lowerName) {
    // Exact face names win over family names, so a full name such as a bold face's is never
    // redirected to the family's regular face.
    for (Entry& entry : entries_) {
        if (listed(entry.names, lowerName)) return &entry;
    }
    // A family name picks its regular face when it has several.
    Entry* best = nullptr;
    for (Entry& entry : entries_) {
        if (!listed(entry.families, lowerName)) continue;
        // Strict less-than: on equal distance the earlier entry, in file and font-set order, is
        // kept.
        if (!best ||
            distanceFromRegular(entry.weight, entry.slant) < distanceFromRegular(best->weight, best->slant)) {
            best = &entry;
        }
    }
    return best;
}

FT_FaceRec_* FontRegistry::find(const std::string& name) {
    if (name.empty()) return nullptr;
    const std::string key = lower(name.c_str());
    Entry* entry = lookup(key);
    if (!entry) {
        // Aliases are consulted only when no face or family matches directly. The first matching
        // alias wins, and its target is looked up plainly, never through another alias.
        for (const Alias& alias : kAliases) {
            if (key == alias.name) {
                entry = lookup(alias.face);
                break;
            }
        }
    }
    return entry ? open(*entry) : nullptr;
}

FT_FaceRec_* FontRegistry::systemFace() {
    // A separate flag means a failed lookup, which caches null, is not repeated.
    if (!systemLooked_) {
        systemLooked_ = true;
        system_ = find(kSystemFamily);
    }
    return system_;
}

std::string FontRegistry::bareFontName(const std::string& name) {
    // Example: "/fonts/Arial.ttf/" loses its trailing slash, keeps "Arial.ttf" after the last
    // slash, then drops the extension, giving "Arial". "/" stays "/", ".hidden" keeps its name,
    // and "a.b.c" becomes "a.b".
    std::string path = name;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A leading dot names a hidden file rather than starting an extension.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

} // namespace host
