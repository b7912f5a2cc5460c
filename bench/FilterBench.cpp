// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the Filter setting per frame heard, one figure a line as "name: value unit":
//   filter_match_us_per_frame@10_terms   PacketFilter::match of a 10-term expression
//                                        (both combining forms) over a mix of frame types;
//   filter_step_us_per_frame@10_terms    the same through the frame handler's step, which
//                                        also compares the setting's text and reads the position.
// Run: build/bin/kestrin_filter_bench [--smoke]
#include "engine/PacketFilter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

using namespace kestrin;

namespace {

// The figure names printed by main say 10_terms, so adding or removing a term here means renaming
// them too.
const char* const Expression = "t/p & ! b/QQ1* | r/51.5/-0.17/50 m/30 -p/N0CALL o/OBJ* d/QQ4* u/APDW* s//# g/QQ5*";

std::vector<Packet> frames()
{
    // Each row is From, To, Via and the information text, in the order the loop below reads them.
    const char* const texts[][4] = {
        {"QQ1AB", "APRS", "WIDE2-1", "!5130.00N/00010.00W-Home"},
        {"QQ2CD", "APRS", "QQ4GH-2*,WIDE2-1", "=4807.38N/01131.00E>Munich"},
        {"QQ1XY", "APRS", "WIDE2-1", "!/4K!!NJ00>  Tcompressed"},
        {"QQ3EF", "TRSY3T", "WIDE1-1", "`c-:l!hK\\>mice"},
        {"QQ1AB-1", "APRS", "WIDE2-1", ";LEADER   *092345z5130.00N/00010.00W>object"},
        {"QQ5JK", "APRS", "WIDE2-1", ":QQ1AB    :Hello{1"},
        {"QQ6LM", "APRS", "WIDE2-1,QQ7XY", ">Status text"},
        {"QQ7NP-1", "APRS", "WIDE2-1", "@092345z5130.00N/00010.00W_090/000g000t066"},
        {"QQ8QR", "APRS", "WIDE2-1", "}QQ9ST>APRS,TCPIP,QQ8QR*:!4807.38N/01131.00E>via igate"},
        {"N0CALL-5", "APDW16", "WIDE1*,WIDE2-1", ">dire wolf status"},
    };
    std::vector<Packet> packets;
    for (const auto& t : texts) {
        Packet p;
        p.From = t[0];
        p.To = t[1];
        p.Via = t[2];
        // No cleaning happens here: both fields get the same bytes, control bytes included. The
        // match figure reads Received.
        p.Data = p.Received = t[3];
        packets.push_back(p);
    }
    return packets;
}

// Times the whole run and divides, since a single call is too short to time alone: 100 rounds over
// 10 packets is 1,000 calls, so 2,000 us in all gives 2 us a frame. Both rounds and packets must
// be non-zero, or the division has no meaning.
template <class Run>
double microsecondsPerFrame(long rounds, const std::vector<Packet>& packets, Run run)
{
    long passed = 0;
    const auto start = std::chrono::steady_clock::now();
    // Going through the whole mix in each round gives every frame type equal weight. Counting the
    // passes uses each result, so the calls cannot be optimised away.
    for (long r = 0; r < rounds; ++r)
        for (const Packet& p : packets)
            passed += run(p) ? 1 : 0;
    // The clock is read before anything is printed, which keeps output out of the figure.
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    // A run where nothing passes is only remarked on; its figure is still returned.
    if (passed == 0)
        std::printf("(no frame passed)\n");
    return took.count() / static_cast<double>(rounds * static_cast<long>(packets.size()));
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const long rounds = smoke ? 100 : 200000;
    const auto parsed = PacketFilter::parse(Expression);
    // An expression that fails to parse ends the run with status 1 before anything is timed.
    if (!std::holds_alternative<PacketFilter>(parsed)) {
        std::printf("the expression cannot be read: %s\n", std::get<FilterError>(parsed).text().c_str());
        return 1;
    }
    const PacketFilter& filter = std::get<PacketFilter>(parsed);
    const std::vector<Packet> packets = frames();
    // Declared before places, which holds its address; both must outlive the two measurements.
    StationPositions stations;
    const FilterPlaces places{AprsPosition{3090, -10}, &stations};

    // The argument for match is put together inside the timed call, so that cost is part of the
    // figure.
    const double match = microsecondsPerFrame(rounds, packets, [&](const Packet& p) {
        return filter.match({p.From, p.To, p.Via, p.Received}, places).passed;
    });
    // One step and one setting string serve all the calls, so the figure is for a setting that
    // does not change between frames.
    FilterStep step;
    const std::string setting = Expression;
    const DecisionTrace quiet;
    const double stepped = microsecondsPerFrame(
        rounds, packets, [&](const Packet& p) { return step.passes(setting, p, places, stations, quiet); });
    std::printf("filter_match_us_per_frame@10_terms: %.3f us\n", match);
    std::printf("filter_step_us_per_frame@10_terms: %.3f us\n", stepped);
    return 0;
}
