// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PacketFilter.h"

#include "network/Coordinates.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrin {

// ---- stations' positions ------------------------------------------------------

void StationPositions::record(const std::string& station, const AprsPosition& position)
{
    // A station already held only gets its new position and keeps its place in order, so what
    // leaves first is the station first recorded, not the one longest silent.
    if (const auto found = positions.find(station); found != positions.end()) {
        found->second = position;
        return;
    }
    // The map and the queue hold the same stations, so a full map has a front to drop. The erase
    // comes before pop_front() because the front string is the key it looks up. Room is made
    // before the insert, so the size stays at MaxStations or below.
    if (positions.size() >= MaxStations) {
        positions.erase(order.front());
        order.pop_front();
    }
    positions.emplace(station, position);
    order.push_back(station);
}

const AprsPosition* StationPositions::find(std::string_view station) const
{
    // The map is keyed by std::string, so the view is copied for the lookup. The returned pointer
    // survives rehashing but not the erasure of that station by a later record().
    const auto found = positions.find(std::string(station));
    return found == positions.end() ? nullptr : &found->second;
}

// ---- parsing --------------------------------------------------------------------

namespace {

// A letter added here also needs its case in term(), which reads its arguments, and in matches(),
// which tests it. TypeLetters is tied to ofType() in the same way.
constexpr std::string_view TermLetters = "rmfapbodvugst";
constexpr std::string_view TypeLetters = "poimqstunwh";

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

bool operatorChar(char c)
{
    // Asked only about the first character of a token. The "-" of an excluding term is not among
    // them: it arrives as the first character of a word.
    return c == '&' || c == '|' || c == '!' || c == '(' || c == ')';
}

bool punctuation(char c)
{
    // The four runs of ASCII that are neither letters, digits, blanks nor control characters. Any
    // of them may delimit a term's arguments, and the answer does not depend on the locale.
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Carries a refusal from any depth of the parser up to PacketFilter::parse(), which turns it into
// a return value.
struct Failed {
    FilterError error;
};

[[noreturn]] void refuse(std::size_t at, std::string reason)
{
    // Offsets are counted from 0 inside the parser, columns from 1 in the error.
    throw Failed{{at + 1, std::move(reason)}};
}

} // namespace

// A recursive descent parser that fills the filter it is given. Its text is a view of
// filter.source, so source must be set beforehand and stay unchanged while this lives. Nodes get
// offsets into that text, not pointers, so the finished filter can be moved.
class FilterParser {
public:
    explicit FilterParser(PacketFilter& filter) : f(filter), text(filter.source) {}

    void parse()
    {
        // Loads the first token. From here on each parsing method starts on its first token and
        // leaves the one after its last.
        next();
        if (kind == End)
            return;
        std::vector<std::string> included;
        for (;;) {
            // Only here, outside parentheses and operators, may a word start with "-". Its leaf
            // goes into excludes and is not linked to root, so match() can test it on its own.
            if (kind == Word && text[at] == '-') {
                f.excludes.push_back(leaf(at + 1, end, true));
                next();
                if (kind == And)
                    refuse(at, "\"&\" cannot follow an excluding term: a -term stands alone between blanks");
            } else {
                const uint32_t node = andExpression(0);
                const PacketFilter::Node& n = f.nodes[node];
                // The text is copied before join() runs, since adding a node may move the vector
                // that n refers to.
                included.push_back(std::string(text.substr(n.begin, n.end - n.begin)));
                // Terms chain to the left: "b/A b/B b/C" becomes (A or B) or C. The joined text
                // runs from the first term to the last and so covers a -term written between them;
                // the list in included leaves those out.
                f.root = f.root ? join(PacketFilter::Node::Or, *f.root, node) : node;
            }
            if (kind == Or) {
                next();
                if (kind == End) // a "|" joins two terms: one left last is an expression cut short
                    refuse(at, "the expression ends where a term, \"(\" or \"!\" should follow");
            }
            if (kind == End)
                break;
            // At this level no "(" is waiting, so a ")" that ended the last term has nothing to
            // close.
            if (kind == Close)
                refuse(at, "\")\" without its \"(\"");
        }
        for (const std::string& item : included)
            f.included += (f.included.empty() ? "" : " ") + item;
    }

private:
    enum Token { End, Word, And, Or, Not, Open, Close };

    // The token from `at` to `end`; a word runs to the next blank, as in Dire Wolf,
    // so that & | ( ) may stand inside a term's arguments.
    void next()
    {
        // Continues where the previous token ended; both offsets start at 0, so the first call
        // needs no special case.
        at = end;
        while (at < text.size() && blank(text[at]))
            ++at;
        end = at;
        if (at == text.size()) {
            kind = End;
            return;
        }
        const char c = text[at];
        // Operators count only where a token starts. "(b/A )" gives "(", "b/A" and ")", but
        // "(b/A)" gives "(" and the word "b/A)", and is then refused because the parenthesis at
        // column 1 is never closed.
        if (operatorChar(c)) {
            kind = c == '&' ? And : c == '|' ? Or : c == '!' ? Not : c == '(' ? Open : Close;
            ++end;
            return;
        }
        kind = Word;
        while (end < text.size() && !blank(text[end]))
            ++end;
    }

    // Hands out an index rather than a reference, because the vector moves as it grows. Operands
    // are added before the node that uses them, so a node's index is higher than those of its
    // operands.
    uint32_t add(PacketFilter::Node node)
    {
        f.nodes.push_back(node);
        return static_cast<uint32_t>(f.nodes.size() - 1);
    }

    uint32_t join(PacketFilter::Node::Kind kind, uint32_t a, uint32_t b)
    {
        // The new node's text spans both operands and whatever stands between them.
        return add({kind, a, b, f.nodes[a].begin, f.nodes[b].end});
    }

    // Terms OR'ed inside parentheses: by "|" or by a blank alone.
    uint32_t orExpression(int depth)
    {
        uint32_t node = andExpression(depth);
        for (;;) {
            // After "|" a term must follow, or unary() refuses. Without "|", a token that can
            // start a term continues the list, and anything else is left to the caller, which
            // expects ")".
            if (kind == Or)
                next();
            else if (kind != Word && kind != Not && kind != Open)
                return node;
            node = join(PacketFilter::Node::Or, node, andExpression(depth));
        }
    }

    uint32_t andExpression(int depth)
    {
        // Taking whole "&" chains before returning to the OR level is what makes "&" bind closer:
        // "b/A & b/B b/C" is read as (A and B) or C.
        uint32_t node = unary(depth);
        while (kind == And) {
            next();
            node = join(PacketFilter::Node::And, node, unary(depth));
        }
        return node;
    }

    uint32_t unary(int depth)
    {
        // Kept from the operator's own token, since next() moves on before the operand is read.
        const std::size_t begin = at;
        switch (kind) {
        case Not: {
            next();
            // The operand is again a unary, so "!" applies to the next term or group only: "! b/A
            // & b/B" is (not A) and B.
            const uint32_t operand = unary(depth);
            return add({PacketFilter::Node::Not, operand, 0, static_cast<uint32_t>(begin), f.nodes[operand].end});
        }
        case Open: {
            next();
            const uint32_t inner = orExpression(depth + 1);
            if (kind != Close)
                refuse(at, kind == End ? "the \"(\" at column " + std::to_string(begin + 1) + " is never closed"
                                       : "expected \")\" here");
            // The group adds no node of its own; the inner one is widened to take in both
            // parentheses, so explanations quote them. This must come before next(), while end
            // still marks the end of ")".
            f.nodes[inner].begin = static_cast<uint32_t>(begin);
            f.nodes[inner].end = static_cast<uint32_t>(end);
            next();
            return inner;
        }
        case Word: {
            if (text[at] == '-')
                refuse(at, "an excluding -term stands alone between blanks, not after & or ! nor inside parentheses");
            // The leaf is built before next() because at and end still delimit this word.
            const uint32_t node = leaf(at, end, false);
            next();
            return node;
        }
        case End:
            refuse(at, "the expression ends where a term, \"(\" or \"!\" should follow");
        default:
            refuse(at, "expected a term, \"(\" or \"!\" here, not \"" + std::string(1, text[at]) + "\"");
        }
    }

    // Splits the term's arguments at its delimiter, with their columns.
    struct Argument {
        std::string_view text;
        // Offset in the whole expression, so that a refusal can point at the argument and not just
        // at its term.
        std::size_t at;
    };

    uint32_t leaf(std::size_t begin, std::size_t stop, bool excluding)
    {
        // The caller has stepped over the "-"; stepping back puts it into the node's text, so a
        // verdict reads "-p/N0CALL excludes ...".
        const std::size_t from = excluding ? begin - 1 : begin;
        // term() throws before anything is stored, and once it is stored the term's index is the
        // last one.
        f.terms.push_back(term(begin, stop));
        return add({PacketFilter::Node::Leaf, static_cast<uint32_t>(f.terms.size() - 1), 0, static_cast<uint32_t>(from),
                    static_cast<uint32_t>(stop)});
    }

    PacketFilter::Term term(std::size_t begin, std::size_t stop)
    {
        const std::string_view word = text.substr(begin, stop - begin);
        PacketFilter::Term t;
        // An empty word comes from a "-" standing alone; it must be caught before word[0] is read.
        if (word.empty() || TermLetters.find(word[0]) == std::string_view::npos)
            refuse(begin, "\"" + std::string(word.substr(0, 1)) + "\" is not a term: the terms are r/ m/ f/ a/ p/ b/ o/ "
                          "d/ v/ u/ g/ s/ t/");
        t.kind = word[0];
        if (word.size() < 2 || !punctuation(word[1]))
            refuse(begin + 1, std::string(1, t.kind) + " must be followed by \"/\" and its arguments");
        // The character after the letter is the delimiter for this term, so "f|QQ1AB|50" means the
        // same as "f/QQ1AB/50".
        const char delimiter = word[1];
        std::vector<Argument> args;
        // Yields at least one argument, possibly empty. "f/QQ1AB/50" gives "QQ1AB" at offset 2 and
        // "50" at offset 8; a delimiter at the end adds an empty argument, so "t/p/" has two and
        // is refused below.
        for (std::size_t a = 2;;) {
            const std::size_t b = std::min(word.find(delimiter, a), word.size());
            args.push_back({word.substr(a, b - a), begin + a});
            if (b == word.size())
                break;
            a = b + 1;
        }
        const auto count = [&](std::size_t low, std::size_t high, const char* what) {
            if (args.size() < low || args.size() > high)
                refuse(begin, std::string(1, t.kind) + "/ takes " + what + "; this has " + std::to_string(args.size())
                                  + " argument" + (args.size() == 1 ? "" : "s"));
        };
        const auto number = [&](const Argument& arg, double low, double high, const char* what) {
            double value = 0;
            const char* first = arg.text.data();
            const char* last = first + arg.text.size();
            // std::from_chars takes a minus sign but no plus sign, so the plus is skipped here.
            if (first != last && *first == '+')
                ++first;
            const auto [ptr, ec] = std::from_chars(first, last, value);
            // Checking ptr against last refuses trailing text such as "50km". The finite test is
            // needed because from_chars reads "nan", and a NaN would slip through both range
            // comparisons below.
            if (arg.text.empty() || ec != std::errc() || ptr != last || !std::isfinite(value))
                refuse(arg.at, std::string(what) + " must be a number, not \"" + std::string(arg.text) + "\"");
            if (value < low || value > high)
                refuse(arg.at, std::string(what) + " must be from " + std::to_string(static_cast<int>(low)) + " to "
                                   + std::to_string(static_cast<int>(high)));
            return value;
        };
        constexpr double Far = 40075; // once round the earth
        const auto patterns = [&] {
            for (const Argument& arg : args) {
                // An empty prefix would make p/ match every sender, so "p/" is refused rather than
                // read as a term that passes all.
                if (arg.text.empty())
                    refuse(arg.at, std::string(1, t.kind) + "/ has an empty argument");
                t.patterns.emplace_back(arg.text);
            }
        };
        switch (t.kind) {
        case 'r':
            // The count is checked first, which makes indexing args valid in the lines after it.
            count(3, 3, "a latitude, a longitude and km");
            t.lat = number(args[0], -90, 90, "the latitude");
            t.lon = number(args[1], -180, 180, "the longitude");
            t.km = number(args[2], 0, Far, "the distance in km");
            break;
        case 'm':
            count(1, 1, "km");
            t.km = number(args[0], 0, Far, "the distance in km");
            break;
        case 'f':
            count(2, 2, "a callsign and km");
            if (args[0].text.empty())
                refuse(args[0].at, "f/ needs the callsign of a station");
            t.call = args[0].text;
            t.km = number(args[1], 0, Far, "the distance in km");
            // Tells FilterStep to record positions; a filter without station terms leaves the
            // table alone.
            f.stationTerms = true;
            break;
        case 'a':
            count(4, 4, "the north latitude, west longitude, south latitude and east longitude");
            t.north = number(args[0], -90, 90, "the north edge");
            t.west = number(args[1], -180, 180, "the west edge");
            t.south = number(args[2], -90, 90, "the south edge");
            t.east = number(args[3], -180, 180, "the east edge");
            if (t.south > t.north)
                refuse(args[2].at, "the south edge lies north of the north edge");
            // A box cannot cross the 180 degree meridian: west 170 with east -170 is refused. Such
            // an area takes two a/ terms.
            if (t.west > t.east)
                refuse(args[3].at, "the east edge lies west of the west edge");
            break;
        case 'p':
        case 'b':
        case 'o':
        case 'd':
        case 'v':
        case 'u':
        case 'g':
            patterns();
            break;
        case 's': {
            count(1, 3, "the primary symbols, then the alternate ones, then the overlays");
            const auto symbols = [&](const Argument& arg, const char* what) {
                // An empty argument passes this loop; whether it is allowed is decided by the
                // checks that follow.
                for (std::size_t i = 0; i < arg.text.size(); ++i)
                    if (arg.text[i] < '!' || arg.text[i] > '}' || arg.text[i] == '|')
                        refuse(arg.at + i, std::string(what) + " are printable characters other than | and ~");
                return std::string(arg.text);
            };
            t.patterns.push_back(symbols(args[0], "primary symbols"));
            // An empty primary list is refused only when it stands alone: "s//#" is valid and
            // names just an alternate symbol.
            if (args.size() == 1 && args[0].text.empty())
                refuse(args[0].at, "s/ names no symbol");
            if (args.size() >= 2) {
                if (args[1].text.empty())
                    refuse(args[1].at, "s/ names no alternate symbol after the second delimiter");
                t.alternateGiven = true;
                // symbol() relies on these positions: 0 primary, 1 alternate, 2 overlays, with the
                // two flags saying whether 1 and 2 exist.
                t.patterns.push_back(symbols(args[1], "alternate symbols"));
            }
            if (args.size() == 3) {
                for (std::size_t i = 0; i < args[2].text.size(); ++i) {
                    const char c = args[2].text[i];
                    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\\'))
                        refuse(args[2].at + i, "overlays are capital letters, digits, or \\ for none");
                }
                // An empty overlay argument is accepted and is not the same as a missing one:
                // symbol() then asks for the plain alternate table.
                t.overlayGiven = true;
                t.patterns.emplace_back(args[2].text);
            }
            break;
        }
        case 't':
            if (args[0].text.empty())
                refuse(args[0].at, "t/ names no type: the types are " + std::string(TypeLetters));
            for (std::size_t i = 0; i < args[0].text.size(); ++i)
                if (TypeLetters.find(args[0].text[i]) == std::string_view::npos)
                    refuse(args[0].at + i, "\"" + std::string(1, args[0].text[i]) + "\" is not a type: the types are "
                                               + std::string(TypeLetters));
            // Only one or three arguments make sense, which a single range cannot say. The sizes
            // let in here all lie outside 1 to 1, so count() refuses each of them.
            if (args.size() == 2 || args.size() > 3)
                count(1, 1, "the types, or the types, a callsign and km");
            t.types = args[0].text;
            if (args.size() == 3) {
                if (args[1].text.empty())
                    refuse(args[1].at, "t/ needs the callsign of a station before km");
                t.limited = true;
                t.call = args[1].text;
                t.km = number(args[2], 0, Far, "the distance in km");
                f.stationTerms = true;
            }
            break;
        }
        return t;
    }

    PacketFilter& f;
    std::string_view text;
    Token kind = End;
    std::size_t at = 0, end = 0;
};

std::variant<PacketFilter, FilterError> PacketFilter::parse(std::string_view expression)
{
    PacketFilter filter;
    // Must precede the parser, which views this string.
    filter.source = expression;
    try {
        FilterParser(filter).parse();
    } catch (const Failed& failed) {
        // The half-built filter is dropped, so a caller gets either a complete filter or the
        // error.
        return failed.error;
    }
    return filter;
}

// ---- matching -------------------------------------------------------------------

namespace {

// "*" stands for any run of characters, as many times as it is written.
bool wildcard(std::string_view pattern, std::string_view text)
{
    // On a mismatch only the latest "*" is retried, taking one character more. For "A*B" against
    // "AXBYB", resume goes from 1 to 4: the B at 2 fits but leaves text over, and the B at 4 ends
    // both.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up; stars left in the pattern stand for nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool anyOf(const std::vector<std::string>& patterns, std::string_view text)
{
    // A pattern must cover the whole text, so "QQ1" does not match "QQ1AB" but "QQ1*" does.
    return std::ranges::any_of(patterns, [&](const std::string& p) { return wildcard(p, text); });
}

bool miceType(char c)
{
    return c == '`' || c == '\'' || c == '\x1c' || c == '\x1d';
}

// Telemetry's parameter names, units, equations and bits, sent as messages to oneself.
bool telemetryMetadata(std::string_view data)
{
    // 16 is the leading ":", nine characters of addressee and the six of ":PARM.", which start at
    // offset 10.
    if (data.size() < 16 || data[0] != ':')
        return false;
    const std::string_view kind = data.substr(10, 6);
    return kind == ":PARM." || kind == ":UNIT." || kind == ":EQNS." || kind == ":BITS.";
}

double kmBetween(const AprsPosition& a, const AprsPosition& b)
{
    // Positions are kept in minutes of arc, the distance function takes degrees. The bearing is a
    // required output that no term uses.
    float bearing = 0;
    return CalculateDistAndBearing(a.latitude / 60, a.longitude / 60, b.latitude / 60, b.longitude / 60, bearing);
}

} // namespace

// What the terms look at, read from the frame once.
struct PacketFilter::Facts {
    // References and views into the caller's frame: a Facts must not outlive the match() call that
    // builds it.
    const FilterFrame& frame;
    const FilterPlaces& places;
    std::string_view source, payload; // of the inner packet of a third-party frame
    AprsReport report;
    std::string_view addressee;

    Facts(const FilterFrame& frame, const FilterPlaces& places) : frame(frame), places(places)
    {
        source = frame.From;
        payload = frame.Data;
        std::string_view to = frame.To;
        // "}SRC>DST,PATH:data": the header is the wrapper's; a malformed one is taken as it stands.
        for (int depth = 0; depth < 4 && payload.starts_with('}'); ++depth) {
            // "}QQ1AB>APRS,WIDE1:>hi" gives source "QQ1AB", to "APRS" and payload ">hi". The loop
            // repeats for a wrapper inside a wrapper, up to four deep.
            const std::size_t colon = payload.find(':');
            const std::size_t arrow = payload.find('>');
            if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon)
                break;
            // With no comma find() gives npos, the largest value, so the minimum is the colon; a
            // comma within the data lies beyond the colon and loses too.
            const std::size_t toEnd = std::min(payload.find(',', arrow), colon);
            source = payload.substr(1, arrow - 1);
            to = payload.substr(arrow + 1, toEnd - arrow - 1);
            payload = payload.substr(colon + 1);
        }
        report = aprsReport(to, payload);
        // A message has ":" at 0 and 10 with a nine-character addressee between them, padded with
        // blanks that are removed so that patterns can be written without them.
        if (payload.size() >= 11 && payload[0] == ':' && payload[10] == ':') {
            addressee = payload.substr(1, 9);
            while (!addressee.empty() && addressee.back() == ' ')
                addressee.remove_suffix(1);
        }
    }

    char type() const { return payload.empty() ? '\0' : payload[0]; }

    bool within(const AprsPosition* centre, double km) const
    {
        // A missing centre or a frame without a position counts as not within, so the term is
        // false; under "!" such a frame therefore passes.
        return centre && report.position && kmBetween(*centre, *report.position) <= km;
    }

    const AprsPosition* station(const std::string& call) const
    {
        return places.stations ? places.stations->find(call) : nullptr;
    }

    bool nws() const
    {
        if (source.size() != 6 || !std::ranges::all_of(source, [](char c) { return c >= 'A' && c <= 'Z'; }))
            return false;
        // The last form is an object whose name begins with the sender's first three letters, such
        // as ";ABC" from ABCDEF.
        return payload.starts_with(":NWS") || payload.starts_with(":SKY") || payload.starts_with(":BOM")
            || (payload.size() > 3 && payload[0] == ';' && payload.substr(1, 3) == source.substr(0, 3));
    }

    bool ofType(char letter) const
    {
        const char c = type();
        switch (letter) {
        case 'p':
            return c == '!' || c == '/' || c == '=' || c == '@' || miceType(c);
        case 'o':
            return c == ';';
        case 'i':
            return c == ')';
        case 'm':
            // Telemetry definitions have the form of messages but count as type t, not m.
            return c == ':' && !telemetryMetadata(payload);
        case 'q':
            return c == '?';
        case 's':
            return c == '>';
        case 't':
            return c == 'T' || telemetryMetadata(payload);
        case 'u':
            return c == '{';
        case 'n':
            return nws();
        case 'w':
            // Weather overlaps with other types: a "!" position with symbol code "_" is both p and
            // w.
            return c == '*' || c == '_' || payload.starts_with("!!") || payload.starts_with("$ULTW")
                || ((c == '!' || c == '=' || c == '/' || c == '@' || c == ';') && report.symbolCode == '_');
        case 'h':
            // Asks the outer frame, since payload has already lost its "}" when the wrapper was
            // well formed.
            return frame.Data.starts_with('}');
        default:
            return false;
        }
    }

    bool symbol(const Term& t) const
    {
        const char code = report.symbolCode, table = report.symbolTable;
        if (code == 0)
            return false;
        // Table "/" is the primary one; any other value is the alternate table or an overlay
        // character on it.
        if (table == '/' && t.patterns[0].find(code) != std::string::npos)
            return true;
        if (!t.alternateGiven || table == '/' || t.patterns[1].find(code) == std::string::npos)
            return false;
        if (!t.overlayGiven)
            return true;
        // With overlays given, the table character must be one of them; with the list empty, only
        // "\" itself, meaning no overlay, will do.
        return t.patterns[2].empty() ? table == '\\' : t.patterns[2].find(table) != std::string::npos;
    }

    template <class Test>
    bool anyElement(bool used, Test test) const
    {
        // Each path element is judged by its own trailing "*". In "N0CALL*,WIDE2-1", d/ sees
        // N0CALL and v/ sees WIDE2-1.
        for (std::size_t a = 0; a < frame.Via.size();) {
            const std::size_t b = std::min(frame.Via.find(',', a), frame.Via.size());
            std::string_view element = frame.Via.substr(a, b - a);
            const bool marked = element.ends_with('*');
            if (marked)
                element.remove_suffix(1);
            if (marked == used && test(element))
                return true;
            a = b + 1;
        }
        return false;
    }

    bool matches(const Term& t) const
    {
        switch (t.kind) {
        case 'r':
            return report.position && [&] {
                // The term holds degrees, so they are turned into minutes to match the report's
                // position.
                const AprsPosition centre{t.lat * 60, t.lon * 60};
                return within(&centre, t.km);
            }();
        case 'm':
            return places.own && within(&*places.own, t.km);
        case 'f':
            return within(station(t.call), t.km);
        case 'a':
            return report.position && report.position->latitude <= t.north * 60
                && report.position->latitude >= t.south * 60 && report.position->longitude >= t.west * 60
                && report.position->longitude <= t.east * 60;
        case 'p':
            // A plain prefix, in which "*" has no special meaning. This and b/ test the sender of
            // the outer frame, not the one inside a third-party packet.
            return std::ranges::any_of(t.patterns, [&](const std::string& p) { return frame.From.starts_with(p); });
        case 'b':
            return anyOf(t.patterns, frame.From);
        case 'o':
            return (type() == ';' || type() == ')') && !report.name.empty() && anyOf(t.patterns, report.name);
        case 'd':
        case 'v':
            return anyElement(t.kind == 'd', [&](std::string_view e) { return anyOf(t.patterns, e); });
        case 'u':
            // A Mic-E destination holds the latitude, not a tocall.
            return !(!frame.Data.empty() && miceType(frame.Data[0])) && anyOf(t.patterns, frame.To);
        case 'g':
            return !addressee.empty() && anyOf(t.patterns, addressee);
        case 's':
            return symbol(t);
        case 't':
            // One fitting type letter is enough; the distance is an extra condition on top of it.
            return std::ranges::any_of(t.types, [&](char c) { return ofType(c); })
                && (!t.limited || within(station(t.call), t.km));
        default:
            return false;
        }
    }
};

PacketFilter::Decision PacketFilter::evaluate(uint32_t index, const Facts& facts) const
{
    const Node& node = nodes[index];
    switch (node.kind) {
    case Node::Leaf:
        return {facts.matches(terms[node.a]), index};
    case Node::Not:
        return {!evaluate(node.a, facts).value, index};
    case Node::And: {
        // A failing side alone decides an AND, so its own decision is handed up; a pass needs both
        // sides and names the whole node. OR mirrors this: the passing side is named, or the whole
        // node when both fail.
        const Decision left = evaluate(node.a, facts);
        if (!left.value)
            return left;
        const Decision right = evaluate(node.b, facts);
        return right.value ? Decision{true, index} : right;
    }
    case Node::Or: {
        const Decision left = evaluate(node.a, facts);
        if (left.value)
            return left;
        const Decision right = evaluate(node.b, facts);
        return right.value ? right : Decision{false, index};
    }
    }
    return {false, index};
}

FilterVerdict PacketFilter::match(const FilterFrame& frame, const FilterPlaces& places, bool explain) const
{
    if (empty())
        return {true, explain ? "no filter" : ""};
    const Facts facts(frame, places);
    const std::string from = explain ? std::string(frame.From) : std::string();
    // Exclusions come first, so they win wherever they stand in the expression. Their nodes are
    // leaves, whose a is the index of the term.
    for (const uint32_t exclude : excludes)
        if (facts.matches(terms[nodes[exclude].a]))
            return {false, explain ? textOf(nodes[exclude]) + " excludes " + from : ""};
    // Exclusions alone pass nothing: a filter needs at least one including term.
    if (!root)
        return {false, explain ? "no term matched (every term excludes)" : ""};
    const Decision decision = evaluate(*root, facts);
    if (!explain)
        return {decision.value, {}};
    const Node& decided = nodes[decision.node];
    if (decision.value)
        return {true, textOf(decided) + " passes " + from};
    // When nothing in an OR list matched, no single term is to blame, so the including terms are
    // listed. Otherwise the deciding part is named: "b/A & b/C" for a frame from A ends in "b/C
    // fails A".
    if (decision.node == *root && (decided.kind == Node::Or || decided.kind == Node::Leaf))
        return {false, "no term matched (" + included + ")"};
    return {false, textOf(decided) + " fails " + from};
}

// ---- the frame handler's step ------------------------------------------------------

bool FilterStep::passes(const std::string& expression, const Packet& packet, const FilterPlaces& places,
                        StationPositions& stations, const DecisionTrace& decisions, std::string_view name)
{
    if (expression != text) {
        parsed = PacketFilter::parse(expression);
        // Stored even after a refusal, so a faulty expression is parsed once and its error kept
        // until the text changes.
        text = expression;
    }
    if (const auto* error = std::get_if<FilterError>(&parsed)) {
        decisions.step([&] { return std::string(name) + ": " + error->text() + ", so no frame passes"; });
        return false;
    }
    const PacketFilter& filter = std::get<PacketFilter>(parsed);
    if (filter.empty())
        return true;
    // Received keeps the bytes Mic-E positions use, which Data has lost.
    const FilterFrame frame{packet.From, packet.To, packet.Via, packet.Received};
    // Recorded before matching and whether or not the frame passes, so stations that the filter
    // rejects can still serve as centres.
    if (filter.usesStations())
        if (const AprsReport report = aprsReport(frame.To, frame.Data); report.position)
            stations.record(packet.From, *report.position);
    const bool passed = filter.match(frame, places).passed;
    // Matches a second time just for the wording. The inputs are unchanged since the first call,
    // so the explanation agrees with passed.
    decisions.step([&] { return std::string(name) + ": " + filter.match(frame, places, true).why; });
    return passed;
}

} // namespace kestrin
