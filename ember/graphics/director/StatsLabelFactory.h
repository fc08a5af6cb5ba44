#pragma once

#include <string>

namespace ember {

class Node;
class Texture2D;

// Makes the text nodes of the director's statistics. Labels live above this
// layer: the program installs the text layer's factory (LabelAtlas). With none
// installed the director makes no statistics labels and shows none.
class StatsLabelFactory {
public:
    virtual ~StatsLabelFactory() = default;

    // An autoreleased node showing text in cells of cellWidth x cellHeight
    // pixels of texture, laid out row by row from the code startChar; null on
    // failure.
    virtual Node* createLabel(const std::string& text, Texture2D* texture, int cellWidth, int cellHeight,
                              int startChar) = 0;
    // label is a node this factory made.
    virtual void setString(Node* label, const std::string& text) = 0;

    // Not owned: it must outlive the labels it made. Null removes it, as a
    // reset of the process state does.
    static void install(StatsLabelFactory* factory);
    static StatsLabelFactory* installed();
};

} // namespace ember
