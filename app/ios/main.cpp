#include "app/ios/Program.h"
#include "game/AppDelegate.h"

namespace {
// The one application object, made before main runs.
AppDelegate application;
} // namespace

int main(int argc, char** argv) {
    return Program::main(argc, argv);
}
