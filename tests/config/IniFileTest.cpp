// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrin;
using namespace std::string_literals;

namespace {

// Checks IniFile on texts held in memory: what a lookup finds, what text() gives back and where
// setValue puts a line. Lookups answer an optional, so an absent key differs from an empty value.
// Names match without regard to case, while the file's own spelling stays when a value is
// replaced. Lines that are neither entry nor header survive a rewrite, and line ends come out as
// bare line feeds.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValueAsWritten)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(IniFile(c.text).value(c.section, c.key), c.expected);
}

// Blanks around a key are dropped, but the value starts right after the first equals sign: "
// \tAlias  =  WIDE " is read as Alias with two leading blanks and one trailing blank in its value.
// The row with a NUL inside carries the s suffix, which keeps the bytes that a plain literal would
// lose.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniRead,
    ::testing::Values(
        ReadCase{"CrLfEnding", "[Digi]\r\nCallsign=N0CALL\r\n", "Digi", "Callsign", "N0CALL"},
        ReadCase{"CrOnlyEnding", "[Digi]\rAlias=WIDE\rCallsign=N0CALL\r", "Digi", "Callsign", "N0CALL"},
        ReadCase{"MixedEndings", "[Digi]\r\nA=1\rB=2\n\rCallsign=N0CALL", "Digi", "Callsign", "N0CALL"},
        ReadCase{"CrEndsTheValue", "[Digi]\rA=1\rB=2\r", "Digi", "A", "1"},
        ReadCase{"InnerBlankOfKeyKept", "[Rules]\nRule 0=+*\n", "Rules", "Rule 0", "+*"},
        ReadCase{"KeyTrimmedValueUnchanged", "[Digi]\n \tAlias  =  WIDE \n", "Digi", "Alias", "  WIDE "},
        ReadCase{"EqualsInValue", "[Digi]\nA=x=y\n", "Digi", "A", "x=y"},
        ReadCase{"EmptyValue", "[Digi]\nA=\n", "Digi", "A", ""},
        ReadCase{"NoFinalLineEnd", "[Digi]\nA=1", "Digi", "A", "1"},
        ReadCase{"NamesIgnoreCase", "[DIGI]\nCALLSIGN=x\n", "Digi", "callsign", "x"},
        ReadCase{"HeaderTrimmedAndTailIgnored", "[ Digi ] old\nA=1\n", "digi", "A", "1"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[Digi]\nA=1\n", "Digi", "A", "1"},
        ReadCase{"CommentIsNoKey", "[Digi]\n  ;Callsign=X\n", "Digi", ";Callsign", std::nullopt},
        ReadCase{"KeyBeforeAnySection", "Callsign=X\n[Digi]\n", "Digi", "Callsign", std::nullopt},
        ReadCase{"HeaderWithoutBracketStartsNoSection", "[Digi]\n[Rules\nRule 0=x\n", "Digi", "Rule 0", "x"},
        ReadCase{"LineWithoutEqualsIgnored", "[Digi]\nno equals sign\nA=1\n", "Digi", "A", "1"},
        ReadCase{"FirstOfTwoWins", "[Digi]\nA=1\na=2\n", "Digi", "A", "1"},
        ReadCase{"RepeatedSectionsMerge", "[Digi]\nA=1\n[Rules]\nB=2\n[digi]\nC=3\n", "Digi", "C", "3"},
        ReadCase{"GarbageBytesAround", "[Digi]\n\xFF\xFE\0\x01 junk\nA=\xB0\0\xFF\n"s, "Digi", "A", "\xB0\0\xFF"s},
        ReadCase{"AbsentSection", "[Digi]\nA=1\n", "Rules", "A", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniText, UnchangedFileIsWrittenBackLineForLine)
{
    // Entries are mixed with lines that the parser cannot use; the s suffix keeps the NUL after
    // 0xFF and the text behind it.
    const std::string lines = "\xEF\xBB\xBF; by hand\n"
                              "junk before any section\n"
                              "[digi] tail\n"
                              "  callsign = N0CALL  \n"
                              "no equals sign\n"
                              "[broken header\n"
                              "=no key\n"
                              "\xFF\0garbage\n"
                              "\n"
                              "[Other]\n"
                              "Name=value\n"s;
    EXPECT_EQ(IniFile(lines).text(), lines);
    std::string crlf;
    for (char c : lines)
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    // Fed with CRLF, the same lines come back with bare line feeds, so the line ends that were
    // read are not restored.
    EXPECT_EQ(IniFile(crlf).text(), lines);
}

// Both texts are whole files, so a line in the wrong place or a lost neighbour fails as surely as
// a wrong value.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, PlacesTheValue)
{
    const WriteCase& c = GetParam();
    IniFile ini(c.before);
    ini.setValue(c.section, c.key, c.value);
    EXPECT_EQ(ini.text(), c.after);
}

// In the last row every line-break character of the value becomes one blank: the CR and LF after
// 51 give two, the LF after [Rules] gives one. The text therefore stays on the line of its own key
// and starts no section.
INSTANTIATE_TEST_SUITE_P(
    Values, IniWrite,
    ::testing::Values(
        WriteCase{"IntoEmptyFile", "", "Digi", "Enabled", "True", "[Digi]\nEnabled=True\n"},
        WriteCase{"ReplacedInFirstWrittenCase", "[digi]\ncallsign = OLD\nx=1\n", "Digi", "Callsign", "NEW",
                  "[digi]\ncallsign=NEW\nx=1\n"},
        WriteCase{"NewKeyBeforeTheBlankLine", "[Digi]\nA=1\n\n[Rules]\nR=1\n", "Digi", "B", "2",
                  "[Digi]\nA=1\nB=2\n\n[Rules]\nR=1\n"},
        WriteCase{"NewSectionAfterABlankLine", "[Digi]\nA=1\n", "Rules", "Rule 0", "+*",
                  "[Digi]\nA=1\n\n[Rules]\nRule 0=+*\n"},
        WriteCase{"SameSectionOtherCase", "[Regions]\nRegionStartX 0=\n", "regions", "RegiondEnabled 0", "False",
                  "[Regions]\nRegionStartX 0=\nRegiondEnabled 0=False\n"},
        WriteCase{"LineBreaksCannotPlantLines", "[Digi]\nA=1\n", "Digi", "DigiFromLat 0", "51\r\n[Rules]\nRule 0=-*",
                  "[Digi]\nA=1\nDigiFromLat 0=51  [Rules] Rule 0=-*\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteChange, SameValueIsNoChange)
{
    IniFile ini("[Digi]\nA=1\n");
    // The names differ in letter case only and the value is equal, so the call reports that
    // nothing changed.
    EXPECT_FALSE(ini.setValue("digi", "a", "1"));
    EXPECT_TRUE(ini.setValue("Digi", "A", "2"));
    // Setting an absent key to an empty value is a change, since absent and empty are kept apart.
    EXPECT_TRUE(ini.setValue("Digi", "B", ""));
}

} // namespace
