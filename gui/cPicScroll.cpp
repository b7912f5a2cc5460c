// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/cPicScroll.h"

#include "gui/Metrics.h"

#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace kestrin {

namespace {

// Sets scroll bars in 1/1440 inch and moves the picture by their values, converted to pixels at
// the picture's DPI. MoveV and MoveH each change one coordinate and keep the other.
void setUp(QScrollBar& bar, int maxLen, int smallChange, int largeChange)
{
    const int maximum = std::max(maxLen, 0);
    bar.setRange(0, maximum);
    bar.setSingleStep(smallChange);
    bar.setPageStep(std::max(largeChange, 1));
    bar.setEnabled(maximum > 0);
}

} // namespace

void cPicScroll::SetUpScrollBars(QScrollBar& H_SB, QScrollBar& V_SB, int lVer_MaxLen, int iVer_SmallChange,
                                 int lVer_LargeChange, int lHor_MaxLen, int iHor_SmallChange, int lHor_LargeChange)
{
    setUp(V_SB, lVer_MaxLen, iVer_SmallChange, lVer_LargeChange);
    setUp(H_SB, lHor_MaxLen, iHor_SmallChange, lHor_LargeChange);
}

void cPicScroll::MoveV(const QScrollBar& V_SB, QWidget& pic)
{
    // Scrolling down moves the picture up: a value of 1500 at 96 DPI gives y = -100.
    pic.move(pic.x(), -twipsToPixelsY(&pic, V_SB.value()));
}

void cPicScroll::MoveH(const QScrollBar& H_SB, QWidget& pic)
{
    pic.move(-twipsToPixelsX(&pic, H_SB.value()), pic.y());
}

} // namespace kestrin
