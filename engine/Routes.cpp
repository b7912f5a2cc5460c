// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Routes.h"

#include "engine/PacketFilter.h"

#include <algorithm>
#include <charconv>

namespace kestrin {

namespace {

// Reads the Route settings into pairs of ports with an optional filter, and explains the ones that
// cannot be used. parseRoute does the reading for both routesOf and routeProblems: the first skips
// what fails without a word, the second reports it. Both go through the keys in order and keep the
// first of two routes with the same ports. They have to go on agreeing, or a route could be left
// out with no reason told.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A port number at the start of text, which it leaves after the digits.
bool readPort(std::string_view& text, int& port)
{
    // Takes no blank or plus sign first; a minus is read, and -1 is left to portInRange. A number
    // too large for an int is an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool portInRange(int port)
{
    return port >= 1 && port <= TableSize;
}

bool samePorts(const Route& a, const Route& b)
{
    return a.from == b.from && a.to == b.to;
}

} // namespace

std::variant<Route, std::string> parseRoute(int key, std::string_view text)
{
    std::string_view rest = trimmed(text);
    Route route{key, 0, 0, {}};
    const bool arrow = readPort(rest, route.from) && rest.starts_with('>');
    if (arrow)
        rest.remove_prefix(1);
    // For "1>2 t/w" the rest is " t/w" here, and its blank shows that the port number has ended:
    // "1>2x" is refused.
    if (!arrow || !readPort(rest, route.to) || (!rest.empty() && !isBlank(rest.front())))
        return std::string("not FROM>TO with a filter after a blank if any, as in 1>2 t/w");
    for (const int port : {route.from, route.to})
        if (!portInRange(port))
            return "port " + std::to_string(port) + " is not 1 to " + std::to_string(TableSize);
    route.filter = std::string(trimmed(rest));
    // Parsed only to find an error now; the route keeps the text.
    const auto filter = PacketFilter::parse(route.filter);
    if (const auto* error = std::get_if<FilterError>(&filter))
        return "its filter, " + error->text();
    return route;
}

std::vector<Route> routesOf(const DigiSettings& s)
{
    std::vector<Route> routes;
    for (int k = 0; k < MaxRoutes; ++k) {
        if (s.Routes[static_cast<size_t>(k)].empty())
            continue;
        auto parsed = parseRoute(k, s.Routes[static_cast<size_t>(k)]);
        auto* route = std::get_if<Route>(&parsed);
        // The ports alone make two routes the same: after Route 1=1>2, Route 4=1>2 t/w is left
        // out, filter and all.
        if (route && std::ranges::none_of(routes, [&](const Route& r) { return samePorts(r, *route); }))
            routes.push_back(std::move(*route));
    }
    return routes;
}

std::vector<RouteProblem> routeProblems(const std::array<std::string, MaxRoutes>& routes)
{
    std::vector<RouteProblem> problems;
    std::vector<Route> taken;
    for (int k = 0; k < MaxRoutes; ++k) {
        const std::string& text = routes[static_cast<size_t>(k)];
        if (text.empty())
            continue;
        std::string named = "Route " + std::to_string(k) + "=" + text;
        const auto parsed = parseRoute(k, text);
        if (const auto* reason = std::get_if<std::string>(&parsed)) {
            problems.push_back({k, std::move(named), *reason});
            continue;
        }
        const Route& route = std::get<Route>(parsed);
        const auto same = std::ranges::find_if(taken, [&](const Route& r) { return samePorts(r, route); });
        // Only usable routes enter taken, so the key named here is one that routesOf keeps.
        if (same != taken.end())
            problems.push_back({k, std::move(named), "Route " + std::to_string(same->key) +
                                                      " has the same ports already, and a frame would go out twice"});
        else
            taken.push_back(route);
    }
    return problems;
}

} // namespace kestrin
