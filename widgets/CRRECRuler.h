#pragma once

// CRRECRuler: the ruler of the rich-text editor, graduated in centimetres, with the current
// paragraph's tab stops; it reports mouse presses, moves and releases to the editor, which drags
// the tab stops.

#include <QWidget>

#include <functional>
#include <vector>

class CRRECRuler : public QWidget
{
    Q_OBJECT
public:
    explicit CRRECRuler(QWidget* parent = nullptr);

    // Places the ruler in its parent with the given id (object name) and shows it.
    bool Create(const QRect& rect, QWidget* parent, int id);
    // Pixels from the ruler's left edge to the text's left edge; redraws.
    void SetMargin(int margin);
    // Copies the tab positions (pixels from the text's left edge); redraws.
    void SetTabStops(const std::vector<int>& tabs);
    // Where the ruler asks its editor for the text's horizontal scroll position; 0 without one.
    void SetScrollPosSource(std::function<int()> source) { m_getScrollPos = std::move(source); }

    // The band's left and right edge and its reference line for a ruler of the given rectangle.
    struct Band
    {
        QRect rect; // from top + 3 to bottom - 5, from left + margin - 2 to right - 3
        int origin; // x of the text's left edge after scrolling
        int reference; // the reference line's y
    };
    static Band BandFor(const QRect& client, int margin, int scroll);

    int m_nMargin = 0;
    int m_nPhysicalInch = 96;
    std::vector<int> m_arrTabs;

signals:
    // A mouse press (1), move (2) or release (0) at a point of the ruler.
    void rulerTrack(int phase, const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<int()> m_getScrollPos;
};
