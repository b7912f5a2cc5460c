// SPDX-License-Identifier: GPL-3.0-or-later
#include "varnock/Splitter.h"

#include "varnock/PropertyBag.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {

constexpr int NewInstancePercent = 50;
constexpr int NewInstanceWidth = 50;
// A saved form without a width reads 80, not the 50 a new instance starts
// with; forms saved by earlier versions depend on it.
constexpr int SavedDefaultWidth = 80;
constexpr int SavedDefaultPercent = 50;
constexpr float MinimumFraction = 0.001f;
constexpr float MaximumFraction = 0.999f;
constexpr float KeyStep = 0.01f;
constexpr float ShiftKeyStep = 0.1f;

const QString OrientationName = QStringLiteral("Orientation");
const QString Child1Name = QStringLiteral("Child1");
const QString Child2Name = QStringLiteral("Child2");
const QString SplitPercentName = QStringLiteral("SplitPercent");
const QString SplitterWidthName = QStringLiteral("SplitterWidth");
const QString SplitterColorName = QStringLiteral("SplitterColor");

bool inByteRange(int value)
{
    return value >= 0 && value <= 255;
}

// One pane or the bar, as computed in single precision.
struct Box {
    float left, top, width, height;
};

// Whole pixels by rounding the edges, so that neighbouring boxes share an
// edge and nothing overlaps or leaves a gap.
QRect pixels(const Box& box)
{
    const long left = std::lround(box.left);
    const long top = std::lround(box.top);
    return QRect(int(left), int(top), int(std::lround(box.left + box.width) - left),
                 int(std::lround(box.top + box.height) - top));
}

bool movable(const Box& box)
{
    return box.width >= 0 && box.height >= 0;
}

} // namespace

// The bar: an inner control without border, which the user drags.
class SplitterBar final : public QWidget {
public:
    explicit SplitterBar(Splitter& owner) : QWidget(&owner), owner(owner)
    {
        setObjectName(QStringLiteral("SplitterBar"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), owner.barColour());
        // Where the keys act: a line down the bar's middle, its colour left as set.
        if (owner.hasFocus()) {
            const bool across = owner.horizontal;
            const int length = across ? height() : width();
            const int line = std::max(1, length / 3);
            painter.fillRect(across ? QRect(0, (length - line) / 2, width(), line)
                                    : QRect((length - line) / 2, 0, line, height()),
                             owner.palette().color(QPalette::Highlight));
        }
    }
    void mousePressEvent(QMouseEvent*) override { owner.barPressed(); }
    void mouseMoveEvent(QMouseEvent* event) override { owner.barMoved(*event); }
    void mouseReleaseEvent(QMouseEvent*) override { owner.barReleased(); }

private:
    Splitter& owner;
};

Splitter::Splitter(QWidget* parent) : QWidget(parent), bar(new SplitterBar(*this))
{
    // Reached by Tab and by a click on the bar, so the keyboard can move it too.
    setFocusPolicy(Qt::StrongFocus);
    setOrientation(splitVertical);
    setSplitPercent(NewInstancePercent);
    setSplitterWidth(NewInstanceWidth);
    QRect rect = bar->geometry();
    rect.setWidth(barWidth);
    placeBar(rect);
}

Splitter::splitterOrientation Splitter::Orientation() const
{
    return horizontal ? splitHorizontal : splitVertical;
}

void Splitter::setOrientation(splitterOrientation value)
{
    horizontal = value != splitVertical;
    bar->setCursor(horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    layoutPanes();
    notify(OrientationName, &Splitter::OrientationChanged);
}

QWidget* Splitter::Child1() const
{
    return child1;
}

void Splitter::setChild1(QWidget* control)
{
    child1 = control;
    layoutPanes();
    notify(Child1Name, &Splitter::Child1Changed);
}

QWidget* Splitter::Child2() const
{
    return child2;
}

void Splitter::setChild2(QWidget* control)
{
    child2 = control;
    layoutPanes();
    notify(Child2Name, &Splitter::Child2Changed);
}

int Splitter::SplitPercent() const
{
    // nearbyint in the default rounding mode rounds halves to even.
    return int(std::nearbyint(fraction * 100.0f));
}

void Splitter::setSplitPercent(int value)
{
    if (!inByteRange(value))
        return;
    fraction = float(value) / 100.0f;
    layoutPanes();
    notify(SplitPercentName, &Splitter::SplitPercentChanged);
}

int Splitter::SplitterWidth() const
{
    return barWidth;
}

void Splitter::setSplitterWidth(int value)
{
    if (!inByteRange(value))
        return;
    barWidth = value;
    notify(SplitterWidthName, &Splitter::SplitterWidthChanged);
}

QColor Splitter::SplitterColor() const
{
    return colour;
}

void Splitter::setSplitterColor(const QColor& value)
{
    colour = value;
    notify(SplitterColorName, &Splitter::SplitterColorChanged);
}

void Splitter::ReadProperties(const PropertyBag& bag)
{
    // A value that cannot be read keeps the current one; the others are still read.
    const auto read = [&bag](const QString& name, const QVariant& byDefault, auto&& apply) {
        bool ok = false;
        const int value = bag.ReadProperty(name, byDefault).toInt(&ok);
        if (ok)
            apply(value);
    };
    read(OrientationName, false, [this](int value) { setOrientation(splitterOrientation(value)); });
    read(SplitPercentName, SavedDefaultPercent, [this](int value) { setSplitPercent(value); });
    read(SplitterWidthName, SavedDefaultWidth, [this](int value) { setSplitterWidth(value); });
}

void Splitter::WriteProperties(PropertyBag& bag) const
{
    bag.WriteProperty(OrientationName, horizontal, false);
    bag.WriteProperty(SplitPercentName, SplitPercent(), SavedDefaultPercent);
    bag.WriteProperty(SplitterWidthName, barWidth, SavedDefaultWidth);
}

void Splitter::resizeEvent(QResizeEvent*)
{
    layoutPanes();
}

void Splitter::keyPressEvent(QKeyEvent* event)
{
    const float step = event->modifiers() & Qt::ShiftModifier ? ShiftKeyStep : KeyStep;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveBarTo(fraction - step);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveBarTo(fraction + step);
        break;
    case Qt::Key_Home:
        moveBarTo(MinimumFraction);
        break;
    case Qt::Key_End:
        moveBarTo(MaximumFraction);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Splitter::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    bar->update();
}

void Splitter::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    bar->update();
}

// Within the limits a drag keeps to, laid out as a release lays it out.
void Splitter::moveBarTo(float value)
{
    fraction = std::clamp(value, MinimumFraction, MaximumFraction);
    layoutPanes();
    bar->update();
}

void Splitter::layoutPanes()
{
    const float CW = float(width());
    const float CH = float(height());
    const float W = float(barWidth);
    const float f = fraction;
    Box first{}, second{}, barBox{};
    if (horizontal) {
        const float a = f * (CH - W);
        const float b = (CH - W) * (1 - f);
        first = {0, 0, CW, a};
        second = {0, a + W, CW, b};
        barBox = {0, a, CW, W};
    } else {
        const float a = (CW - W) * f;
        const float b = (CW - W) * (1 - f);
        first = {0, 0, a, CH};
        second = {a + W, 0, b, CH};
        barBox = {a, 0, W, CH};
    }

    // A pane that cannot take its box (unset, or a negative size) stays where it was.
    const auto place = [this](QWidget* child, const Box& box) {
        if (!child || !movable(box))
            return;
        const QRect rect = pixels(box);
        const QWidget* parent = child->parentWidget();
        QPoint topLeft;
        if (parent && parent->window() == window())
            topLeft = parent->mapFrom(window(), mapTo(window(), rect.topLeft()));
        else
            topLeft = parent ? parent->mapFromGlobal(mapToGlobal(rect.topLeft())) : mapToGlobal(rect.topLeft());
        child->setGeometry(QRect(topLeft, rect.size()));
    };
    place(child1, first);
    place(child2, second);
    if (movable(barBox))
        placeBar(pixels(barBox));

    if (child1)
        child1->update();
    if (child2)
        child2->update();
    emit Resize();
}

void Splitter::placeBar(const QRect& rect)
{
    bar->setGeometry(rect);
    // The control lies over the host's panes: only the bar may take the
    // pointer and be drawn. While the bar is held the mask stays off, as
    // shrinking it would leave the bar's old places unpainted; the layout on
    // release moves the panes over them. An empty region would mean no mask
    // at all, so a bar with nothing to show gets one outside the control.
    if (pressed)
        return;
    const QRect shown = rect & this->rect();
    setMask(shown.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shown));
}

void Splitter::notify(const QString& name, void (Splitter::*changed)())
{
    emit(this->*changed)();
    emit PropertyChanged(name);
}

QColor Splitter::barColour() const
{
    // While the button is held the bar shows the colour as set, even 0.
    if (pressed)
        return colour;
    const QColor buttonFace = palette().color(QPalette::Button);
    return colour.rgb() == qRgb(0, 0, 0) ? buttonFace : colour;
}

void Splitter::barPressed()
{
    pressed = true;
    clearMask();
    bar->update();
    raise();
}

void Splitter::barMoved(const QMouseEvent& event)
{
    if (event.buttons() != Qt::LeftButton)
        return;
    const float W = float(barWidth);
    const QPointF pointer = event.position();
    const float p = float(horizontal ? pointer.y() : pointer.x());
    const int current = horizontal ? bar->y() : bar->x();
    // The bar's far edge follows the pointer.
    const int position = int(std::lround(float(current) - (W - p)));
    placeBar(horizontal ? QRect(QPoint(bar->x(), position), bar->size()) : QRect(QPoint(position, bar->y()), bar->size()));

    // Divided by the free length, as the layout multiplies by it, so the bar
    // stays where it is released.
    const float freeLength = float(horizontal ? height() : width()) - W;
    fraction = float(position) / freeLength;
    if (!(fraction >= MinimumFraction)) // also a free length of 0
        fraction = MinimumFraction;
    else if (fraction > MaximumFraction)
        fraction = MaximumFraction;
}

void Splitter::barReleased()
{
    pressed = false;
    layoutPanes();
    bar->update();
}

} // namespace varnock
