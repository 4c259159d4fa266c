#pragma once

// The caption band of the program's dialogs: a static text drawn over a vertical two-colour
// gradient inside a 3-D frame, in the parent's font made bold, 10 pixels in from the left.

#include <QColor>
#include <QLabel>

class QPainter;
class QRect;

// Fills the rectangle with a two-colour gradient: the first colour at the left-top corner, the
// second at the right-bottom one; left to right when horizontal is 1, top to bottom for any other
// value. False when the rectangle is empty (nothing drawn).
bool FillGradientRect(QPainter& painter, const QRect& rect, int horizontal, const QColor& first,
                      const QColor& second);

class CColorStatic : public QLabel
{
    Q_OBJECT
public:
    // Colours from the application palette: Midlight on top, Mid at the bottom, WindowText text.
    explicit CColorStatic(QWidget* parent = nullptr);
    explicit CColorStatic(const QString& text, QWidget* parent = nullptr);

    // Stores the three colours; the caller repaints when it wants the change seen.
    void SetColors(const QColor& top, const QColor& bottom, const QColor& text);

    QColor TopColor() const { return m_crTop; }
    QColor BottomColor() const { return m_crBottom; }
    QColor TextColor() const { return m_crText; }

    // Draws the band into any painter (the widget's own paint event uses it too).
    void PaintBand(QPainter& painter, const QRect& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_crTop;
    QColor m_crBottom;
    QColor m_crText;
};
