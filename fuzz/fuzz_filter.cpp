// SPDX-License-Identifier: GPL-3.0-or-later
// Filter expressions as an operator types them, matched against frames as heard:
// a refusal names a column inside the text and a reason; an accepted expression
// decides every frame the same with and without the explanation, and its
// negation decides every frame the other way.
//
// Input: NUL-separated texts; the first is the expression, the others frames
// "SRC>DST,PATH:data", whose positions also fill the stations' table.

#include "FuzzSupport.h"
#include "engine/PacketFilter.h"

#include <string>
#include <variant>

using namespace kestrin;
using namespace kestrin::fuzz;

namespace {

FilterFrame frameOf(const std::string& text)
{
    const std::string_view t(text);
    const size_t colon = std::min(t.find(':'), t.size());
    const std::string_view header = t.substr(0, colon);
    const size_t arrow = std::min(header.find('>'), header.size());
    const std::string_view rest = header.substr(std::min(arrow + 1, header.size()));
    const size_t comma = std::min(rest.find(','), rest.size());
    return {header.substr(0, arrow), rest.substr(0, comma), rest.substr(std::min(comma + 1, rest.size())),
            t.substr(std::min(colon + 1, t.size()))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::vector<std::string> texts = pieces(bytes, size, 6);
    const std::string& expression = texts[0];
    const auto parsed = PacketFilter::parse(expression);
    if (const auto* error = std::get_if<FilterError>(&parsed)) {
        if (error->column < 1 || error->column > expression.size() + 1 || error->reason.empty())
            fail("fuzz_filter", "a refusal without its column or reason");
        return 0;
    }
    const PacketFilter& filter = std::get<PacketFilter>(parsed);
    const auto negated = PacketFilter::parse("! ( " + expression + " )");
    const PacketFilter* opposite = std::get_if<PacketFilter>(&negated);

    StationPositions stations;
    FilterPlaces places{AprsPosition{3090, -10}, &stations};
    for (size_t n = 1; n < texts.size(); ++n) {
        const FilterFrame frame = frameOf(texts[n]);
        if (const auto report = aprsReport(frame.To, frame.Data); report.position)
            stations.record(std::string(frame.From), *report.position);
        const FilterVerdict quiet = filter.match(frame, places);
        const FilterVerdict told = filter.match(frame, places, true);
        if (quiet.passed != told.passed || told.why.empty())
            fail("fuzz_filter", "the explanation changes the verdict, or gives no reason");
        if (opposite && !filter.empty() && opposite->match(frame, places).passed == quiet.passed)
            fail("fuzz_filter", "! ( E ) decides a frame as E does");
    }
    return 0;
}
