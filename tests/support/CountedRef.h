#pragma once

#include "ember/foundation/base/Ref.h"

namespace ember::test {

// A Ref that counts its destruction in a caller's counter, so tests can see
// when and how often an object dies.
class CountedRef : public Ref {
public:
    explicit CountedRef(int* destroyed = nullptr) : destroyed_(destroyed) {}
    ~CountedRef() override;

    static CountedRef* create(int* destroyed = nullptr);

private:
    int* destroyed_;
};

} // namespace ember::test
