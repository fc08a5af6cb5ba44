#pragma once

#include "ember/foundation/base/Map.h"
#include "ember/foundation/base/Ref.h"
#include "ember/foundation/base/Value.h"

#include <string>
#include <unordered_set>

namespace ember {

class SpriteFrame;
class Texture2D;

// The process-wide registry of sprite frames by name, filled from
// sprite-sheet property lists (formats 0 to 3). Frames loaded first win: a
// later sheet never replaces a name already held. The frames' textures stay
// owned by the texture cache; this cache only holds the frames.
class SpriteFrameCache : public Ref {
public:
    // Made on first use.
    static SpriteFrameCache* getInstance();
    // Releases the instance and its frames; the next access makes an empty
    // one.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    // Loads the sheet at most once per name as given. The texture is the
    // metadata's textureFileName beside the sheet, else the sheet's name with
    // ".png" for its extension. A sheet that cannot be found or read, or
    // whose texture cannot be loaded, adds nothing and is tried again at the
    // next call.
    void addSpriteFramesWithFile(const std::string& plist);
    // Adds the frames of a parsed sheet, all drawn from texture. Entries that
    // are not dictionaries and sheets of an unknown format add nothing. A
    // frame that does not lie wholly on the texture is reported and keeps
    // only the part that does.
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);

    // By name, then by alias; null when neither is known.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    // Forgets every frame, alias and loaded sheet name, so sheets can be
    // loaded again.
    void removeSpriteFrames();

    ssize_t getSpriteFrameCount() const { return spriteFrames_.size(); }
    bool isPlistLoaded(const std::string& plist) const { return loadedFileNames_.count(plist) != 0; }

protected:
    SpriteFrameCache();

    // `sheet` names the property list in reports ("" when there is none).
    void addSpriteFrames(const ValueMap& dictionary, Texture2D* texture, const std::string& sheet);
    void addFrame(const std::string& name, const ValueMap& frame, int format, Texture2D* texture,
                  const std::string& sheet);

    Map<std::string, SpriteFrame*> spriteFrames_;
    ValueMap spriteFramesAliases_; // alias -> frame name (text)
    std::unordered_set<std::string> loadedFileNames_;
    // Sheet and frame names of frames reported not to fit their texture; kept
    // when the frames are removed.
    std::unordered_set<std::string> reportedFrames_;
};

} // namespace ember
