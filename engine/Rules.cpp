// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Rules.h"

#include "base/Text.h"
#include "base/ViaPath.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kestrin {

namespace {

// One item of a rule pattern; each item but Star matches exactly one character.
struct PatternItem {
    enum Kind { Any, Star, Digit, List, Literal };
    explicit PatternItem(Kind kind, unsigned char literal = 0) : kind(kind), literal(literal) {}

    Kind kind;
    unsigned char literal;
    bool negated = false;
    std::vector<std::pair<unsigned char, unsigned char>> ranges; // inclusive

    bool matches(unsigned char c) const
    {
        switch (kind) {
        case Any:
            return true;
        case Digit:
            return isDigit(static_cast<char>(c));
        case Literal:
            return c == literal;
        case List: {
            const bool listed = std::any_of(ranges.begin(), ranges.end(),
                                            [c](const auto& r) { return c >= r.first && c <= r.second; });
            // An unlisted character passes a negated list: for [!0-9], A gives false != true and
            // matches, 5 gives true != true and does not. Without ranges, [] matches no character
            // and [!] matches any.
            return listed != negated;
        }
        case Star:
            break;
        }
        return false;
    }
};

// Throws a Failure for a "[" without its "]".
std::vector<PatternItem> compilePattern(const std::string& pattern)
{
    std::vector<PatternItem> items;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        switch (c) {
        case '?':
            items.emplace_back(PatternItem::Any);
            break;
        case '*':
            items.emplace_back(PatternItem::Star);
            break;
        case '#':
            items.emplace_back(PatternItem::Digit);
            break;
        case '[': {
            const size_t close = pattern.find(']', i + 1);
            if (close == std::string::npos)
                throw Failure(Failure::InvalidPattern, "Invalid pattern string: the rule pattern \"" + pattern +
                                                            "\" opens a \"[\" list without \"]\"");
            PatternItem list(PatternItem::List);
            size_t at = i + 1;
            if (at < close && pattern[at] == '!') {
                list.negated = true;
                ++at;
            }
            // A hyphen first or last in the list has no range to join, so it stands for itself.
            while (at < close) {
                const auto low = static_cast<unsigned char>(pattern[at]);
                // A range needs its far end inside the list. In [a-cx-], a-c is a range, while x
                // and the last hyphen are single characters, as the ] follows.
                if (at + 2 < close && pattern[at + 1] == '-') {
                    list.ranges.emplace_back(low, static_cast<unsigned char>(pattern[at + 2]));
                    at += 3;
                } else {
                    list.ranges.emplace_back(low, low);
                    ++at;
                }
            }
            items.push_back(std::move(list));
            i = close;
            break;
        }
        default:
            items.emplace_back(PatternItem::Literal, c);
        }
    }
    return items;
}

// Whole-text match; on a mismatch the last star takes one more character.
bool matchesPattern(const std::string& text, const std::vector<PatternItem>& items)
{
    // Only the last star is ever retried: the items before it matched as early as they could, so
    // moving them gives the rest nothing new. For the text ABAC and the pattern *AC, the star
    // first takes nothing and A matches, but B is not C; it then takes A, then AB, and AC matches
    // the rest.
    size_t t = 0, p = 0;
    size_t starItem = std::string::npos, starText = 0;
    while (t < text.size()) {
        if (p < items.size() && items[p].kind == PatternItem::Star) {
            starItem = p++;
            starText = t;
        } else if (p < items.size() && items[p].matches(static_cast<unsigned char>(text[t]))) {
            ++p;
            ++t;
        } else if (starItem != std::string::npos) {
            p = starItem + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so AB* matches AB; any other item left is a mismatch.
    while (p < items.size() && items[p].kind == PatternItem::Star)
        ++p;
    return p == items.size();
}

// The pattern positions the text read so far may have reached, a star letting
// its position stay; a bit per item, with bit items.size() for the whole pattern.
using Positions = uint64_t;
// The bit for the whole pattern is number items.size(), so 63 items fill the 64 bits.
constexpr size_t MaxItems = 63;

Positions afterStars(const std::vector<PatternItem>& items, Positions at)
{
    // A star may match nothing, so the position after it is reached as well. Going upward crosses
    // a run of stars in one pass: **A from position 0 gives bits 0, 1 and 2.
    for (size_t p = 0; p < items.size(); ++p)
        if ((at >> p & 1) && items[p].kind == PatternItem::Star)
            at |= Positions{1} << (p + 1);
    return at;
}

Positions step(const std::vector<PatternItem>& items, Positions at, unsigned char c)
{
    // For A* at bit 0, the character A reaches bit 1, and afterStars adds bit 2, the whole
    // pattern: 2 becomes 6. A result of 0 means that no longer text can match either.
    Positions next = 0;
    for (size_t p = 0; p < items.size(); ++p) {
        if (!(at >> p & 1))
            continue;
        if (items[p].kind == PatternItem::Star)
            next |= Positions{1} << p;
        else if (items[p].matches(c))
            next |= Positions{1} << (p + 1);
    }
    return afterStars(items, next);
}

bool whole(const std::vector<PatternItem>& items, Positions at)
{
    return at >> items.size() & 1;
}

// Every text that inner matches, outer matches too: no text reaches the end
// of inner without reaching the end of outer. The search walks both patterns
// side by side over every byte; patterns are a few items long, so the pairs
// of positions met stay few.
bool covers(const std::vector<PatternItem>& outer, const std::vector<PatternItem>& inner)
{
    // False also stands for "not known" here: a shadowed rule goes unreported rather than a
    // working one being called dead.
    if (outer.size() > MaxItems || inner.size() > MaxItems)
        return false;
    using Pair = std::pair<Positions, Positions>;
    std::vector<Pair> seen{{afterStars(inner, 1), afterStars(outer, 1)}};
    std::vector<Pair> due = seen;
    while (!due.empty()) {
        const auto [in, out] = due.back();
        due.pop_back();
        // The text read so far proves the difference. With outer A# and inner A?, the text AB
        // takes the pair to 4 and 0: inner is complete and outer is lost.
        if (whole(inner, in) && !whole(outer, out))
            return false;
        for (int c = 0; c < 256; ++c) {
            const Pair next{step(inner, in, static_cast<unsigned char>(c)),
                            step(outer, out, static_cast<unsigned char>(c))};
            // Once inner has nowhere to go, no longer text can be a counterexample. An outer of 0
            // must stay in, as inner may still complete. Skipping the pairs already seen ends the
            // search, as a star would otherwise bring the same pair back for ever.
            if (next.first == 0 || std::ranges::find(seen, next) != seen.end())
                continue;
            seen.push_back(next);
            due.push_back(next);
        }
    }
    return true;
}

} // namespace

std::vector<ShadowedRule> shadowedRules(const RuleTable& rules)
{
    std::vector<std::optional<std::vector<PatternItem>>> patterns;
    for (const std::string& rule : rules) {
        // CheckRules stops at the first empty rule too, so what follows is not in use.
        if (rule.empty())
            break;
        try {
            // The first character is the verdict, not part of the pattern: a refusing rule can
            // shadow an accepting one.
            patterns.emplace_back(compilePattern(rule.substr(1)));
        } catch (const Failure&) {
            patterns.emplace_back(); // told when a frame meets it
        }
    }
    std::vector<ShadowedRule> shadowed;
    for (size_t later = 1; later < patterns.size(); ++later) {
        if (!patterns[later])
            continue;
        // Each earlier rule is tried alone, and the first that covers is named. A[0-9] and A[!0-9]
        // together match all that A? does, yet A? after them is not reported.
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (patterns[earlier] && covers(*patterns[earlier], *patterns[later])) {
                shadowed.push_back({later, earlier});
                break;
            }
        }
    }
    return shadowed;
}

std::string shadowReason(const RuleTable& rules, const ShadowedRule& shadowed)
{
    return "Rule " + std::to_string(shadowed.rule) + " \"" + rules.at(shadowed.rule) + "\" never decides: rule " +
           std::to_string(shadowed.by) + " \"" + rules.at(shadowed.by) + "\" matches every source it matches";
}

void Filter(const Tracer& tracer, Packet& packet)
{
    tracer.run("Filter", [&] {
        // Codes 32 to 127 stay, DEL among them. Line ends go, and so does each byte of a UTF-8
        // character outside ASCII.
        std::erase_if(packet.Data, [](char c) {
            const auto code = static_cast<unsigned char>(c);
            return code < 32 || code > 127;
        });
    });
}

bool bCheckIgate(const Tracer& tracer, const DigiSettings& settings, const Packet& packet)
{
    return tracer.run("bCheckIgate", false, [&] {
        // The blank keeps the end of Summary and the start of Data from forming the word together.
        // It is found anywhere in either, but only in capitals.
        return settings.IgnoreIgate && (packet.Summary + " " + packet.Data).find("TCPIP") != std::string::npos;
    });
}

bool CheckRules(const Tracer& tracer, const RuleTable& rules, const DecisionTrace& decisions, const Packet& packet)
{
    return tracer.run("CheckRules", false, [&] {
        for (size_t n = 0; n < rules.size(); ++n) {
            const std::string& rule = rules[n];
            if (rule.empty())
                break;
            bool matched = false;
            // A malformed pattern is reported and matches nothing; the next rule still counts.
            tracer.passOver([&] { matched = matchesPattern(packet.From, compilePattern(rule.substr(1))); });
            if (matched) {
                // The first rule that matches decides, so -AB# before +* refuses AB1 although the
                // second would accept it. Any first character but a minus accepts.
                const bool accepted = rule.front() != '-';
                decisions.step([&] {
                    return "Rule " + std::to_string(n) + " \"" + rule + "\" matches " + packet.From
                         + (accepted ? ": accepted" : ": refused");
                });
                return accepted;
            }
        }
        // Falling through refuses, so a table whose first rule is empty refuses every frame.
        decisions.step([&] { return "no rule matches " + packet.From; });
        return false;
    });
}

bool bOkFrom(const Tracer& tracer, const DigiFromTable& digiFrom, const DecisionTrace& decisions, Packet& packet,
             const std::vector<std::string>& elements, int lastIndex, bool newDigisAllowed)
{
    return tracer.run("bOkFrom", false, [&] {
        if (digiFrom[0].DigiFrom.empty()) {
            decisions.step([] { return std::string("digi-from table empty: every digipeater accepted"); });
            return true;
        }
        std::string call;
        // Goes backward, since the last marked element names the station that repeated the frame
        // most recently. A lastIndex of -1 skips the loop and counts as heard direct; an index
        // past the end makes at() throw.
        for (int i = lastIndex; i >= 0; --i) {
            const std::string& element = elements.at(static_cast<size_t>(i));
            if (isMarked(element)) {
                call = element.substr(0, element.size() - 1);
                break;
            }
        }
        if (call.empty() || isGenericAlias(call)) {
            decisions.step([&] {
                return call.empty() ? std::string("digi-from: heard direct, accepted")
                                    : "digi-from: last repeated by " + call + ", a generic alias, accepted";
            });
            packet.Message.clear();
            return true;
        }
        // The refusal is written first and cleared again on acceptance, so the return of false
        // needs no text of its own.
        packet.Message.assign(IgnoredDigiFrom).append(call);
        const auto listed = std::find_if(digiFrom.begin(), digiFrom.end(),
                                         [&](const DigiFromEntry& e) { return e.DigiFrom == call; });
        // A second search, as listed may be an unticked entry while a later one for the same call
        // is ticked.
        const auto enabled = std::find_if(digiFrom.begin(), digiFrom.end(), [&](const DigiFromEntry& e) {
            return e.DigiFrom == call && e.bDigiFrom;
        });
        // An entry that is listed but not ticked is no newcomer, so newDigisAllowed does not let
        // it through.
        const bool newcomer = listed == digiFrom.end() && newDigisAllowed;
        decisions.step([&] {
            if (enabled != digiFrom.end())
                return "digi-from: last repeated by " + call + ", accepted (DigiFrom "
                     + std::to_string(enabled - digiFrom.begin()) + ")";
            if (newcomer)
                return "digi-from: last repeated by " + call + ", not in the table, accepted (NewDigisAllowed)";
            return "digi-from: last repeated by " + call + ", not an accepted entry of the digi-from table";
        });
        if (enabled == digiFrom.end() && !newcomer)
            decisions.step([&] { return digiFromWaysOut(digiFrom, call); });
        if (enabled == digiFrom.end() && !newcomer)
            return false;
        packet.Message.clear();
        return true;
    });
}

std::string digiFromWaysOut(const DigiFromTable& digiFrom, const std::string& call)
{
    const auto listed = std::find_if(digiFrom.begin(), digiFrom.end(),
                                     [&](const DigiFromEntry& e) { return e.DigiFrom == call; });
    if (listed == digiFrom.end())
        return "To repeat frames through " + call + ", set NewDigisAllowed=True (" + call
             + " is not in Digi Stations to be ticked)";
    // The distance from the start is the key's number: the third entry gives bDigiFrom 2.
    const std::string row = std::to_string(listed - digiFrom.begin());
    return "To repeat frames through " + call + ", tick " + call + " in Digi Stations (bDigiFrom " + row
         + "=True), or set NewDigisAllowed=True to have digipeaters entered from now on start ticked";
}

} // namespace kestrin
