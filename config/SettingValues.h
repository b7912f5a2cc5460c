// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The value codec: how each kind of setting is written in the store, read
// back, and described to the person whose text cannot be used.

#include "base/Text.h"
#include "config/SettingsStore.h"
#include "config/SettingsTable.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrin::setting_values {

// A value read, and whether it had to be brought into its key's range or set.
template <class T>
struct Reading {
    T value;
    std::optional<ValueProblem> problem = {};
};

// True, False or a decimal number (non-zero is true), in any letter case; throws a Failure otherwise.
bool decodeFlag(std::string_view text);
// A whole number, however large: one beyond any range is taken as its nearer end. Throws a Failure when
// the text holds none.
long long decodeInteger(std::string_view text);

template <class T>
std::string encoded(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "True" : "False";
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return joined(value, ',');
    else
        return value;
}

std::string expectedNumber(const NumberRange& range);

// The number a text holds, within the key's range. Out of it, the nearer end:
// a fallback to the default could be the least safe value (MaxHops 0 is any).
template <class Int>
Reading<Int> decodeNumber(const NumberRange& range, std::string_view text)
{
    static_assert(sizeof(Int) < sizeof(long long), "every range fits the decoded number");
    const long long value = decodeInteger(text);
    const long long kept = std::clamp<long long>(value, range.low, range.high);
    return {static_cast<Int>(kept), kept == value ? std::nullopt : std::optional(ValueProblem::OutOfRange)};
}

// Each kind of stored value: its default, what a usable text looks like (for
// the person who wrote it) and the value a text gives.
template <class Record>
bool fallbackOf(const Flag<Record>& flag)
{
    return flag.fallback;
}

template <class Record>
std::string fallbackOf(const Text<Record>& text)
{
    return text.fallback;
}

template <class Record, class Int>
Int fallbackOf(const Number<Record, Int>& number)
{
    return static_cast<Int>(number.range.fallback);
}

std::string fallbackOf(const NumberText& number);
std::string fallbackOf(const Choice& choice);
std::vector<std::string> fallbackOf(const CallsignList&);

// Any text is a usable text or list.
template <class Kind>
std::string expectedOf(const Kind&)
{
    return {};
}

std::string expectedFlag();

template <class Record>
std::string expectedOf(const Flag<Record>&)
{
    return expectedFlag();
}

template <class Record, class Int>
std::string expectedOf(const Number<Record, Int>& number)
{
    return expectedNumber(number.range);
}

std::string expectedOf(const NumberText& number);
std::string expectedOf(const Choice& choice);

template <class Record>
bool decoded(const Flag<Record>&, const std::string& text)
{
    return decodeFlag(text);
}

template <class Record>
std::string decoded(const Text<Record>&, const std::string& text)
{
    return text;
}

template <class Record, class Int>
Reading<Int> decoded(const Number<Record, Int>& number, const std::string& text)
{
    return decodeNumber<Int>(number.range, text);
}

// Kept as typed, unless brought into its range.
Reading<std::string> decoded(const NumberText& number, const std::string& text);
Reading<std::string> decoded(const Choice& choice, const std::string& text);
std::vector<std::string> decoded(const CallsignList&, const std::string& text);

} // namespace kestrin::setting_values
