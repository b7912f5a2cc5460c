// SPDX-License-Identifier: GPL-3.0-or-later
// Map definition files: any text through the definition reader. An accepted
// definition never names a picture outside the Maps folder, and its corners
// give a picture frame that maps pixels and positions without failing.
//
// Input: bytes 0-1 the picture's width and height in pixels; the rest is the file.

#include "FuzzSupport.h"
#include "regions/MapDefinition.h"

#include <QDir>

#include <string>
#include <string_view>

using namespace kestrin;
using namespace kestrin::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(bytes) + 2, size - 2);
    MapDefinition def{1, 2, 3, 4, "before.bmp"};
    if (!parseINF(text, def))
        return 0;

    const QString name = QString::fromLatin1(def.strMapFileName).replace('\\', '/');
    if (QDir::isAbsolutePath(name) || (name.size() > 1 && name[1] == ':') ||
        name.split('/').contains(QStringLiteral("..")))
        fail("fuzz_read_inf", "an accepted picture name leaves the Maps folder");

    if (const auto frame = MapFrame::of(def, bytes[0], bytes[1])) {
        const QPointF corner = frame->position(QPointF(bytes[0], bytes[1]));
        frame->pixel(corner);
        frame->pixel(QPointF(def.sTX, def.sTY));
    }
    return 0;
}
