// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QScrollBar;
class QWidget;

namespace kestrin {

// Moves a picture inside its viewport by a pair of scroll bars. Sizes and
// scroll values are in 1/1440 inch of the viewport.
class cPicScroll {
public:
    // A length that fits in the viewport (0 or less) leaves its bar at 0 and disabled.
    void SetUpScrollBars(QScrollBar& H_SB, QScrollBar& V_SB, int lVer_MaxLen, int iVer_SmallChange,
                         int lVer_LargeChange, int lHor_MaxLen, int iHor_SmallChange, int lHor_LargeChange);
    void MoveV(const QScrollBar& V_SB, QWidget& pic);
    void MoveH(const QScrollBar& H_SB, QWidget& pic);
};

} // namespace kestrin
