#pragma once

// The game's saved state: boolean and integer keys in the platform's key-value
// store. An absent key reads as false or 0. A save is durable when it
// returns, unless a SaveBatch is open: then the saves of the batch reach the
// disk together, in one write, when the outermost batch closes. When a write
// fails the game plays on from memory, and a notice (SaveNotices) tells the
// player that progress is not being kept: when writes start failing, and in
// every room entered while they still fail.

bool loadBool(const char* key);
int loadInt(const char* key);
void saveBool(const char* key, bool value);
void saveInt(const char* key, int value);
// Tells the player again that progress is not being kept, when the last
// write failed, for the notice's full time from now (one still showing starts
// its time again); a room calls it once, when it is entered.
void remindIfSavesFail();
// Tells the player, at the first title of the program only, that the saved
// game could not be read and a new one starts, and that another copy of the
// game may be using the same saved game (this one could not hold its data
// folder).
void tellAboutTheSavedGameAtStart();

// Keys that one room saves and another reads: the kitchen calendar's page,
// and whether the story scene's leaves are burnt.
inline constexpr const char* kCalendarKey = "L2_rili_status";
inline constexpr const char* kLeavesBurntKey = "l3_cj_haveshao";

// Groups the saves of one action: a kill either keeps all of them or none,
// so no action can leave half its keys on disk (an item marked taken but
// missing from the bag). Batches nest; the outermost one flushes, and only
// when something was saved inside it.
class SaveBatch {
public:
    SaveBatch();
    ~SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
};

// Hints. The first reading of a saved game grants 3; nothing spends them.
// True exactly once per saved game.
bool checkFirstUse();
int getHintCount();
void setHintCount(int count);

// Removes every saved key (the whole application domain and the keys still
// in the legacy file, durably) and forgets the bag (taken out of its room,
// its actions stopped), so the next room builds a new, empty one. False when
// the reset could not be written: the saved game is then kept, on disk and
// in memory as the next start will read it, and the next room builds the
// bag from it.
bool clearSavedGame();
