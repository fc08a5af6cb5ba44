/*
 * Copies layout parameters. clone asks the derived kind for a fresh autoreleased instance through
 * createCloneInstance, then copyProperties fills it, with each kind copying the base margin before
 * its own fields.
 */
#include "ember/widgets/LayoutParameter.h"

#include <new>

namespace ember::ui {

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    // A null copy, from a failed allocation, is returned as is.
    if (copy) copy->copyProperties(this);
    return copy;
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) margin_ = model->margin_;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    return autoreleased(new (std::nothrow) LinearLayoutParameter());
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
    return create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another kind gives only its margin, and the gravity keeps its default.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) linearGravity_ = linear->linearGravity_;
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    return autoreleased(new (std::nothrow) RelativeLayoutParameter());
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
    return create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The placed flag is not copied; it is set only during a layout pass.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        relativeAlign_ = relative->relativeAlign_;
        relativeLayoutName_ = relative->relativeLayoutName_;
        relativeWidgetName_ = relative->relativeWidgetName_;
    }
}

} // namespace ember::ui
