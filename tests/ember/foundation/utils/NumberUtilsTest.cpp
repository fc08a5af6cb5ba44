/*
 * Tests ember::utils::atof, which cuts the fraction to seven digits, keeps the exponent, reads at
 * most 255 characters and ignores the process locale. It also tests nextPowerOfTwo on a table. A
 * locale helper switches LC_NUMERIC to one with a decimal comma, building it with localedef in a
 * temporary folder when none is installed.
 */
#include "ember/foundation/utils/NumberUtils.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// Switches LC_NUMERIC to a locale whose decimal point is a comma, building one
// with localedef when none is installed; restores "C" when done.
class CommaLocale {
public:
    CommaLocale() {
        if (trySet()) {
            return;
        }
        // With no temporary folder there is nowhere to build a locale, so active stays false and
        // the test is skipped.
        if (folder_.path().empty()) {
            return;
        }
        dir_ = folder_.path();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            // LOCPATH is pointed at the new folder so setlocale finds the locale that was just
            // built there.
            setenv("LOCPATH", dir_.c_str(), 1);
            trySet();
        }
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        // LOCPATH is cleared only when this object set it.
        if (!dir_.empty()) {
            unsetenv("LOCPATH");
        }
    }
    bool active() const { return active_; }

private:
    bool trySet() {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
            // A locale counts only if setlocale accepts it and its decimal point really is a
            // comma.
            if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
                active_ = true;
                return true;
            }
        }
        return false;
    }

    host::testing::TempFolder folder_;
    std::string dir_;
    bool active_ = false;
};

} // namespace

TEST(NumberUtilsAtof, KeepsSevenFractionDigits) {
    const struct {
        std::string text;
        // The expected text is parsed with strtod so that both sides go through the same double
        // rounding.
        std::string expected; // parsed by strtod for an exact comparison
    } cases[] = {
        {"1.5", "1.5"},
        {"1.123456789", "1.1234567"},
        {"-0.000000123", "-0.0000001"},
        {"42", "42"},
        {".25", ".25"},
        {"3.25xyz", "3.25"},
        {"1.23456789e5", "1.2345678e5"}, // the exponent survives the cut
        {"2.5E-3", "2.5E-3"},
        {"abc", "0"},
        {"", "0"},
        // Only the first 255 characters are read.
        {std::string(300, '1'), std::string(255, '1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_DOUBLE_EQ(ember::utils::atof(c.text.c_str()), std::strtod(c.expected.c_str(), nullptr));
    }
    // A null pointer yields 0 rather than a read.
    EXPECT_EQ(ember::utils::atof(nullptr), 0.0);
}

TEST(NumberUtilsAtof, IgnoresTheProcessLocale) {
    CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << "no locale with a decimal comma could be had";
    }
    EXPECT_DOUBLE_EQ(ember::utils::atof("1.5"), 1.5);
    // Under a comma locale, a locale-aware parser would stop at the '.' and return 1 or 0.
    EXPECT_DOUBLE_EQ(ember::utils::atof("0.1234567"), 0.1234567);
}

TEST(NumberUtilsNextPowerOfTwo, Table) {
    const struct {
        uint32_t in;
        uint32_t out;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases) {
        EXPECT_EQ(ember::nextPowerOfTwo(c.in), c.out) << c.in;
    }
}
