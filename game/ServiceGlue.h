#pragma once

#include "host/share/ShareService.h"

#include <string>

// The game's calls to the outside services.

// The banner and the full-screen advert, once per process. A reset of the
// process state drops both and forgets that they started.
void startAds();
// Shows the full-screen advert over the game; returns at once.
void showInterstitialAd();
// Registers with the sharing service and configures its platforms.
void setupSharing();
// Opens the share menu with the game's text, store page and icon.
void shareGame();
// The share menu's answer: success and failure show a toast, anything else
// (a cancel) nothing.
void onShareResult(int state, int platformType, const host::ShareFields& information,
                   const std::string& error);
// The first rating grants 3 hints; every rating opens the store's rating page.
void rateGame();
