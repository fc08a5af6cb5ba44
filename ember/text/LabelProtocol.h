#pragma once

#include <string>

namespace ember {

// Nodes that show a UTF-8 string.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace ember
