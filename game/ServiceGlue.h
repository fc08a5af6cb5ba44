#pragma once

#include "host/share/ShareService.h"

#include <string>

// The game's calls to the outside services.

// The banner and the full-screen advert, once per process.
void startAds();
// Forgets that the adverts started and drops the banner and the advert: a
// test case starts as a fresh process does, whatever cases ran before it.
void resetAdsForTesting();
// Shows the full-screen advert over the game; returns at once.
void showInterstitialAd();
// Registers with the sharing service and configures its platforms.
void setupSharing();
// Opens the share menu with the game's text, store page and icon.
void shareGame();
// The share menu's answer: success and failure show a toast, anything else
// (a cancel) nothing.
void onShareResult(int state, int platformType, const host::ShareFields& information, const std::string& error);
// The first rating grants 3 hints; every rating opens the store's rating page.
void rateGame();
