// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

namespace varnock {

class PropertyBag;
class SplitterBar;

// Divides its own rectangle between two controls of the host window, with a
// bar between them that the user drags. The children stay the host's: they
// are moved and sized here in their own parent's coordinates, never owned.
class Splitter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(splitterOrientation Orientation READ Orientation WRITE setOrientation NOTIFY OrientationChanged)
    Q_PROPERTY(QWidget* Child1 READ Child1 WRITE setChild1 NOTIFY Child1Changed)
    Q_PROPERTY(QWidget* Child2 READ Child2 WRITE setChild2 NOTIFY Child2Changed)
    Q_PROPERTY(int SplitPercent READ SplitPercent WRITE setSplitPercent NOTIFY SplitPercentChanged)
    Q_PROPERTY(int SplitterWidth READ SplitterWidth WRITE setSplitterWidth NOTIFY SplitterWidthChanged)
    Q_PROPERTY(QColor SplitterColor READ SplitterColor WRITE setSplitterColor NOTIFY SplitterColorChanged)

public:
    // A fixed underlying type, so that any integer a host writes is a valid value.
    enum splitterOrientation : int { splitVertical = 0, splitHorizontal = -1 };
    Q_ENUM(splitterOrientation)

    explicit Splitter(QWidget* parent = nullptr);

    splitterOrientation Orientation() const;
    void setOrientation(splitterOrientation value); // any non-zero value is splitHorizontal
    QWidget* Child1() const;
    void setChild1(QWidget* control);
    QWidget* Child2() const;
    void setChild2(QWidget* control);
    int SplitPercent() const;
    void setSplitPercent(int value); // 0 to 255; others are refused
    int SplitterWidth() const;
    void setSplitterWidth(int value); // 0 to 255, in the host's pixels; others are refused
    QColor SplitterColor() const;
    void setSplitterColor(const QColor& value);

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

signals:
    void OrientationChanged();
    void Child1Changed();
    void Child2Changed();
    void SplitPercentChanged();
    void SplitterWidthChanged();
    void SplitterColorChanged();
    // Every property write, by name, so that a host can save it.
    void PropertyChanged(const QString& name);
    void Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Arrows move the bar by 1% (with Shift 10%), Home and End to its limits.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class SplitterBar;

    void layoutPanes();
    void placeBar(const QRect& rect);
    void notify(const QString& name, void (Splitter::*changed)());
    QColor barColour() const;
    void barPressed();
    void barMoved(const QMouseEvent& event);
    void barReleased();
    void moveBarTo(float value);

    bool horizontal = false;
    QPointer<QWidget> child1;
    QPointer<QWidget> child2;
    float fraction = 0.5f;
    int barWidth = 0;
    QColor colour{0, 0, 0};
    bool pressed = false;
    SplitterBar* bar;
};

} // namespace varnock
