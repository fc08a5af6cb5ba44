/*
 * Holds the single installed statistics label factory in a file-level pointer and hands it out to
 * callers of installed().
 */
#include "ember/graphics/director/StatsLabelFactory.h"

#include "host/app/ProcessState.h"

namespace ember {
namespace {
StatsLabelFactory* installedFactory = nullptr; // main thread only, like the director
} // namespace

void StatsLabelFactory::install(StatsLabelFactory* factory) {
    if (factory) {
        // Registering a reset under a fixed key lets a process-state reset clear the pointer;
        // installing null removes that reset again.
        host::ProcessState::add("ember.StatsLabelFactory", [] { installedFactory = nullptr; });
    } else {
        host::ProcessState::remove("ember.StatsLabelFactory");
    }
    installedFactory = factory;
}

StatsLabelFactory* StatsLabelFactory::installed() {
    return installedFactory;
}

} // namespace ember
