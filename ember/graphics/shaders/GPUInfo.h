#pragma once

namespace ember {

class Configuration;

// Reads vendor, renderer, version, limits and extensions from the current GL
// context into the configuration. Does nothing when no context is current.
void gatherGPUInfo(Configuration* config);

} // namespace ember
