// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Packet.h"
#include "engine/DecisionTrace.h"
#include "network/Positions.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kestrin {

// Why an expression was refused: the 1-based column where it went wrong.
struct FilterError {
    std::size_t column = 0;
    std::string reason;
    std::string text() const { return "column " + std::to_string(column) + ": " + reason; }
    bool operator==(const FilterError&) const = default;
};

// The last position heard from each station, for f/ and t/../call/km. Capped,
// oldest first, as every per-station table is.
class StationPositions {
public:
    static constexpr std::size_t MaxStations = 1024;
    void record(const std::string& station, const AprsPosition& position);
    const AprsPosition* find(std::string_view station) const;
    std::size_t size() const { return positions.size(); }

private:
    std::unordered_map<std::string, AprsPosition> positions;
    std::deque<std::string> order; // first recorded first
};

// A frame as heard, its texts as bytes. Data keeps the control bytes Mic-E uses.
struct FilterFrame {
    std::string_view From, To, Via, Data;
};

// What the terms compare with besides the frame.
struct FilterPlaces {
    std::optional<AprsPosition> own; // m/
    const StationPositions* stations = nullptr; // f/ and t/../call/km
};

// The outcome, and the term that decided it, for --explain.
struct FilterVerdict {
    bool passed = false;
    std::string why; // "-p/N0CALL excludes QQ1AB"; filled only when asked for
};

// A filter in the APRS-IS language, with Dire Wolf's operators: terms
// separated by blanks or "|" are OR'ed, "&" binds closer, "!" closer still,
// parentheses group, and a "-term" at the top excludes whatever else matched.
// Parsed once; matching reads the expression and writes nothing.
class PacketFilter {
public:
    // Nothing but blanks: no filter, which passes every frame.
    static std::variant<PacketFilter, FilterError> parse(std::string_view expression);

    bool empty() const { return nodes.empty() && excludes.empty(); }
    bool usesStations() const { return stationTerms; }
    FilterVerdict match(const FilterFrame& frame, const FilterPlaces& places, bool explain = false) const;

    struct Term;
    struct Node {
        enum Kind : uint8_t { Leaf, Not, And, Or } kind;
        uint32_t a = 0, b = 0; // Leaf: the term; Not: a; And, Or: a and b
        uint32_t begin = 0, end = 0; // its text in the expression
    };

private:
    struct Facts;
    struct Decision {
        bool value;
        uint32_t node; // the smallest part that decided it
    };
    Decision evaluate(uint32_t node, const Facts& facts) const;
    std::string textOf(const Node& node) const { return source.substr(node.begin, node.end - node.begin); }

    friend class FilterParser;
    std::string source;
    std::vector<Term> terms;
    std::vector<Node> nodes;
    std::optional<uint32_t> root; // what passes; none: only exclusions
    std::vector<uint32_t> excludes; // leaf nodes of the "-term"s
    std::string included; // the terms that pass, as written, for "no term matched (...)"
    bool stationTerms = false;
};

struct PacketFilter::Term {
    char kind = 0; // the letter
    std::vector<std::string> patterns; // b o d v u g p, and s: primary, alternate, overlays
    bool overlayGiven = false, alternateGiven = false; // s/
    double lat = 0, lon = 0, km = 0; // r/ (degrees); m/ f/ t/ km
    double north = 0, west = 0, south = 0, east = 0; // a/
    std::string call; // f/ and t/../call/km
    std::string types; // t/
    bool limited = false; // t/types/call/km
};

// The Filter setting as the frame handler applies it, after the rules: parsed
// again only when its text changes. An expression that cannot be read passes
// nothing, so that a mistake is never taken for no filter.
class FilterStep {
public:
    // True when the frame passes; under --explain the deciding term is a step.
    // Places a frame's position in stations when the expression names stations.
    // name: how the steps call the expression.
    bool passes(const std::string& expression, const Packet& packet, const FilterPlaces& places,
                StationPositions& stations, const DecisionTrace& decisions, std::string_view name = "Filter");

private:
    std::string text;
    std::variant<PacketFilter, FilterError> parsed = PacketFilter{};
};

} // namespace kestrin
