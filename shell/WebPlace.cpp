// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/WebPlace.h"

namespace kestrin {

WebPlace webPlace(const DigiSettings& s)
{
    WebPlace place;
    place.port = QString::fromStdString(s.HttpPort).trimmed().toUShort(); // the load kept it in range
    const bool address = place.address.setAddress(QString::fromStdString(s.HttpAddress));
    if (place.port == 0)
        return place;
    if (!address) {
        place.problem = "is not an IP address";
        place.remedy = "Set an address of this machine, 127.0.0.1 for this machine only";
    } else if (!place.address.isLoopback() && s.HttpPassword.empty()) {
        // The frames, positions and calls heard would be open to anyone who reaches the address.
        place.problem = "lets other machines read the status page, and HttpPassword is not set";
        place.remedy = "Set HttpPassword= for them to give, or HttpAddress=127.0.0.1 for this machine only";
    }
    return place;
}

} // namespace kestrin
