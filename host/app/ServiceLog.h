#pragma once

namespace host {

// What the stand-ins for the phone's outside services (adverts, sharing) are
// asked and how they answer. A record for whoever works on the game's glue to
// them, not a message for a player, so it is off unless asked for (the
// program's --verbose).
void setServiceDetailsShown(bool shown);
bool serviceDetailsShown();

// printf-style, to standard error, only while details are shown.
void serviceDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace host
