#pragma once

#include "ember/graphics/nodes/AtlasNode.h"
#include "ember/text/LabelProtocol.h"

#include <string>

namespace ember {

class Texture2D;

// One fixed-size cell of a character image per byte of its string, side by
// side on one line: no fonts, kerning, line breaks or effects. The image's
// cells run row by row from the code mapStartChar; a byte selects the cell
// (byte - mapStartChar) mod 256.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An empty label; initWithString gives it its image.
    static LabelAtlas* create();

    // Cells of itemWidth x itemHeight points (texture pixels when the
    // content scale factor is ignored). False for a null texture, a cell
    // size that is not positive or an atlas that cannot be made.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    // Content size (length x item width, item height); one quad per byte.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return string_; }

    void updateAtlasValues() override;

    // "<LabelAtlas | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;

    // The director's statistics labels are made through this: installs the
    // factory that makes them as character-grid labels.
    static void installStatsLabelFactory();

protected:
    LabelAtlas() = default;

    void updateColor() override;

private:
    std::string string_;
    int mapStartChar_ = 0;
};

} // namespace ember
