// Node: finding children by patterns of names.

#include "ember/graphics/nodes/Node.h"

#include "ember/foundation/debug/Log.h"

#include <functional>
#include <regex>
#include <string>

namespace ember {

// Name search

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    if (!callback) return;
    bool recursive = false;
    std::string pattern = name;
    if (name.size() >= 3) {
        if (pattern.compare(0, 2, "//") == 0) {
            recursive = true;
            pattern.erase(0, 2);
        }
        // Judged on what is left after "//", so "//.." cannot cut past the
        // start of the text.
        const std::string parent = "/..";
        if (name.size() >= 4 && pattern.size() >= parent.size() &&
            pattern.compare(pattern.size() - parent.size(), parent.size(), parent) == 0) {
            pattern.erase(pattern.size() - parent.size());
            pattern.insert(0, "[[:alnum:]]+/");
        }
    }
    // A malformed pattern throws from the regular-expression library; it
    // must not end the program.
    try {
        if (recursive) {
            doEnumerateRecursive(this, pattern, callback);
        } else {
            doEnumerate(pattern, callback);
        }
    } catch (const std::regex_error& error) {
        log("Node: invalid name pattern \"%s\": %s", name.c_str(), error.what());
    }
}

bool Node::doEnumerate(const std::string& pattern, const std::function<bool(Node*)>& callback) const {
    const size_t slash = pattern.find('/');
    const bool hasRest = slash != std::string::npos;
    const std::string level = hasRest ? pattern.substr(0, slash) : pattern;
    const std::string rest = hasRest ? pattern.substr(slash + 1) : std::string();
    const std::regex expression(level);

    // The callback may add or remove children: walk by index and hold the
    // child while it is searched.
    for (ssize_t i = 0; i < children_.size(); ++i) {
        Node* child = children_.at(i);
        if (!std::regex_match(child->name_, expression)) continue;
        child->retain();
        const bool stop = hasRest ? child->doEnumerate(rest, callback) : callback(child);
        child->release();
        if (stop) return true;
    }
    return false;
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& pattern,
                                const std::function<bool(Node*)>& callback) const {
    if (node->doEnumerate(pattern, callback)) return true;
    for (ssize_t i = 0; i < node->children_.size(); ++i) {
        Node* child = node->children_.at(i);
        child->retain();
        const bool stop = doEnumerateRecursive(child, pattern, callback);
        child->release();
        if (stop) return true;
    }
    return false;
}

} // namespace ember
