#pragma once

namespace ember {
class Node;
class Sprite;
} // namespace ember

// Sounds, through the audio facade. File names are looked up on the search
// paths ("sound/click.mp3").
void playSound(const char* file);
void stopAllSounds();
// Loads the music and every effect the game has, once per process (again
// after a reset of the process state, which ends the audio engine too).
void preloadSounds();

// What a room change drops: the animation cache, every sprite frame and
// every texture that nothing else holds.
void purgeCaches();

// Moves the node right by half the visible width: rooms place scenery at an
// offset from the screen's centre.
void shiftNodeByHalfWidth(ember::Node* node);
void shiftNodeByHalfWidth(ember::Sprite* sprite);
