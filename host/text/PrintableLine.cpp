/*
 * Turns a line into text for terminal messages. printableSequence accepts one well-formed,
 * non-control UTF-8 character at a time, and printableLine copies those characters and escapes
 * every other byte on its own.
 */
#include "host/text/PrintableLine.h"

namespace host {

namespace {

// Length of the well-formed UTF-8 sequence at text[i] that is not a control
// character, or 0.
size_t printableSequence(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) return 1;
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5) length = 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    // The length is at least 2 here, so the second byte exists. The checks below reject sequences
    // that the lead byte alone cannot rule out.
    const unsigned char next = static_cast<unsigned char>(text[i + 1]);
    if (c == 0xC2 && next < 0xA0) return 0;                                   // C1 controls
    if ((c == 0xE0 && next < 0xA0) || (c == 0xF0 && next < 0x90)) return 0;   // overlong
    if ((c == 0xED && next >= 0xA0) || (c == 0xF4 && next >= 0x90)) return 0; // surrogates, past U+10FFFF
    return length;
}

} // namespace

std::string printableLine(const std::string& line, size_t maxCharacters) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++characters) {
        // Reached only while bytes remain, so a line of exactly maxCharacters characters gets no
        // "...". Each escaped byte counts as one character.
        if (characters == maxCharacters) return shown + "...";
        const size_t length = printableSequence(line, i);
        if (length > 0) {
            shown.append(line, i, length);
            i += length;
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        // A lone 0xE4 becomes "\xe4" and the next byte is judged afresh. A tab becomes "\t", and
        // other control bytes become lower-case hex.
        const unsigned char c = static_cast<unsigned char>(line[i++]);
        shown += c == '\t' ? std::string("\\t") : std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    return shown;
}

std::string printablePath(const std::string& path) {
    return printableLine(path, 200);
}

} // namespace host
