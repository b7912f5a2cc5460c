// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StrParse.h"

#include <gtest/gtest.h>

using kestrin::StrParse;

// Pins how StrParse cuts a text at a separator, trims the blanks around a piece and keeps empty
// pieces, with a rule of its own for a NUL separator.
struct SplitCase {
    std::string text;
    char separator;
    std::vector<std::string> pieces;
};

class StrParseCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StrParseCases, Splits)
{
    EXPECT_EQ(StrParse(GetParam().text, GetParam().separator), GetParam().pieces);
}

// With a separator other than NUL, a closing one leaves an empty last piece, so "A," gives two
// pieces, and an empty text gives one empty piece, not none.
INSTANTIATE_TEST_SUITE_P(
    Table, StrParseCases,
    ::testing::Values(SplitCase{"A,,B", ',', {"A", "", "B"}}, SplitCase{"", ',', {""}},
                      SplitCase{" A , B ", ',', {"A", "B"}}, SplitCase{"2;Port1 x;Port2 y;", ';', {"2", "Port1 x", "Port2 y", ""}},
                      SplitCase{"WIDE2-2", ',', {"WIDE2-2"}}, SplitCase{"A,", ',', {"A", ""}},
                      // A NUL separator ends the text, and gives no empty piece after the last.
                      SplitCase{"", '\0', {}}, SplitCase{"A", '\0', {"A"}}, SplitCase{std::string("A\0", 2), '\0', {"A"}},
                      SplitCase{std::string("A\0\0", 3), '\0', {"A", ""}}));
