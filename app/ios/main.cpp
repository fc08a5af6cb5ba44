#include "app/ios/ColourAppDelegate.h"
#include "app/ios/Program.h"

namespace {
// The one application object, made before main as the game's is.
ColourAppDelegate application;
} // namespace

int main(int argc, char** argv) {
    return Program::main(argc, argv);
}
