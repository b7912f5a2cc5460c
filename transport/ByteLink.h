// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kestrin {

// A connection's send operation, as a codec sees it; throws a Failure when it is not open.
class ByteLink {
public:
    virtual ~ByteLink() = default;
    virtual void send(const std::string& bytes) = 0;
};

} // namespace kestrin
