// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingValues.h"

#include "base/StrParse.h"
#include "config/IniFile.h"

#include <charconv>
#include <limits>

namespace kestrin {

namespace setting_values {

namespace {

// A decimal number standing for a flag: non-zero is true.
std::optional<bool> numberFlag(std::string_view text)
{
    // Takes off one sign only; in "+-1" the second one is then refused as no digit.
    if (text.starts_with('+') || text.starts_with('-'))
        text.remove_prefix(1);
    bool digits = false, nonZero = false, point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = true;
        nonZero = nonZero || c != '0';
    }
    // An empty text, a lone sign or a lone point holds no digit and is no number.
    if (!digits)
        return std::nullopt;
    // Any digit other than 0 counts, on either side of the point: "0.5" is true, "-0.0" is false.
    return nonZero;
}

} // namespace

bool decodeFlag(std::string_view text)
{
    text = trimmedBlanks(text);
    if (sameName(text, "True"))
        return true;
    if (sameName(text, "False"))
        return false;
    if (const auto number = numberFlag(text))
        return *number;
    // Nothing is guessed for other words; the loader catches this, notes the text and leaves the
    // field at its default.
    throw Failure(Failure::TypeMismatch, "Type mismatch");
}

long long decodeInteger(std::string_view text)
{
    text = trimmedBlanks(text);
    // from_chars takes a minus but no plus, so the plus is removed by hand and remembered, to
    // refuse "+-5" below.
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // This must come before the overflow check: from_chars runs past all the digits even when the
    // number is too large, so a long number with letters after it is still a mismatch and not an
    // overflow.
    if (text.empty() || (plus && text.starts_with('-')) || end != text.data() + text.size())
        throw Failure(Failure::TypeMismatch, "Type mismatch");
    // A number beyond long long becomes its nearer end, which decodeNumber then brings into the
    // key's range.
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return value;
}

std::string expectedNumber(const NumberRange& range)
{
    return "a whole number from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

std::string fallbackOf(const NumberText& number)
{
    return std::to_string(number.range.fallback);
}

std::string fallbackOf(const Choice& choice)
{
    return choice.fallback;
}

std::vector<std::string> fallbackOf(const CallsignList&)
{
    return {};
}

std::string expectedFlag()
{
    return "True or False";
}

std::string expectedOf(const NumberText& number)
{
    return expectedNumber(number.range);
}

std::string expectedOf(const Choice& choice)
{
    std::string words;
    for (const char* value : choice.values)
        words += (words.empty() ? "" : ", ") + std::string(value);
    return "one of " + words + ", in any letter case";
}

Reading<std::string> decoded(const NumberText& number, const std::string& text)
{
    const Reading<int32_t> reading = decodeNumber<int32_t>(number.range, text);
    // A number in range keeps its spelling, so "007" stays "007"; one out of range is replaced by
    // the end of the range it was brought to. A text without a number throws from decodeNumber.
    return {reading.problem ? std::to_string(reading.value) : text, reading.problem};
}

Reading<std::string> decoded(const Choice& choice, const std::string& text)
{
    const std::string_view word = trimmedBlanks(text);
    const auto found = std::ranges::find_if(choice.values, [&](const char* value) { return sameName(word, value); });
    if (found == choice.values.end())
        return {choice.fallback, ValueProblem::NotAChoice};
    // Gives the spelling of the table, not the one typed, so later comparisons needn't regard
    // letter case.
    return {*found};
}

std::vector<std::string> decoded(const CallsignList&, const std::string& text)
{
    return callsignList(text);
}

} // namespace setting_values

std::vector<std::string> callsignList(const std::string& text)
{
    std::vector<std::string> calls = StrParse(text, ',');
    // Empty items, as from two commas in a row, would otherwise stand in the list as callsigns.
    std::erase(calls, std::string());
    return calls;
}

} // namespace kestrin
