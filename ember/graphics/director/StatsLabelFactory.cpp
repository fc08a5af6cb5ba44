#include "ember/graphics/director/StatsLabelFactory.h"

namespace ember {
namespace {
StatsLabelFactory* installedFactory = nullptr; // main thread only, like the director
} // namespace

void StatsLabelFactory::install(StatsLabelFactory* factory) {
    installedFactory = factory;
}

StatsLabelFactory* StatsLabelFactory::installed() {
    return installedFactory;
}

} // namespace ember
