// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/DigiSettings.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrin {

// "Route k=FROM>TO [filter]": frames heard on port FROM are decided for port TO.
struct Route {
    int key = 0; // k
    int from = 0, to = 0;
    std::string filter; // a packet filter expression; empty: every frame
    bool operator==(const Route&) const = default;
};

// "Route 1=1>2": how the lists, the logs and --explain name a route.
inline std::string routeRow(int key, int from, int to)
{
    return "Route " + std::to_string(key) + "=" + std::to_string(from) + ">" + std::to_string(to);
}

// "1>2 t/w": two ports 1 to 101, then a filter if any; or the reason the text is not a route.
std::variant<Route, std::string> parseRoute(int key, std::string_view text);

// The Route keys set, in key order; those that cannot be read are left out.
std::vector<Route> routesOf(const DigiSettings& s);
// Why a Route key set cannot be used. A second route of the same two ports is refused: a frame
// would go out twice.
struct RouteProblem {
    int key = 0;
    std::string route; // "Route 1=1>x"
    std::string reason;
};
std::vector<RouteProblem> routeProblems(const std::array<std::string, MaxRoutes>& routes);

// The names a decision for a route answers to: the transmitting port's, and the
// receiving port's, which the transmitting port's take the place of in the path.
struct PortNames {
    const std::string& Callsign;
    const std::string& SubAlias;
    const std::string& rxCallsign;
    const std::string& rxSubAlias;
};
inline PortNames routeNames(const DigiSettings& s, int rxPort, int txPort)
{
    return {callsignOf(s, txPort), subAliasOf(s, txPort), callsignOf(s, rxPort), subAliasOf(s, rxPort)};
}

} // namespace kestrin
