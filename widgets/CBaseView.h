#pragma once

// The base of the documents' scrolling views: a brush (none at start) painted behind the
// children, set by the looks.

#include <QBrush>
#include <QScrollArea>

class CBaseView : public QScrollArea
{
    Q_OBJECT
public:
    explicit CBaseView(QWidget* parent = nullptr);
    ~CBaseView() override;

    // The children's background; Qt::NoBrush (the default) leaves the palette's.
    void SetBackgroundBrush(const QBrush& brush);
    const QBrush& BackgroundBrush() const { return m_brush; }

private:
    QBrush m_brush;
};
