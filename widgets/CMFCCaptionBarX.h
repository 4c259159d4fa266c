#pragma once

// The caption bar above the documents: a band with an optional image, a text and an optional
// command button, each placed left, centre or right. The button shows only while the bar has
// one; the text only when it is not empty. The bar has no close box. Its height is the larger of
// the text height plus 2 and the image height, plus the margins (or a fixed height).

#include <QImage>
#include <QString>
#include <QWidget>

class QToolButton;

class CMFCCaptionBarX : public QWidget
{
    Q_OBJECT
public:
    // Where an element stands in the bar.
    enum BarElementAlignment : int { ALIGN_INVALID = 0, ALIGN_LEFT = 1, ALIGN_RIGHT = 2, ALIGN_CENTER = 3 };

    // fixedHeight 0: the height follows the contents.
    explicit CMFCCaptionBarX(QWidget* parent = nullptr, int fixedHeight = 0);

    // The text and its place (not repainted at once).
    void SetText(const QString& text, BarElementAlignment alignment = ALIGN_CENTER);
    // The text with its place, repainted at once.
    void SetTextAndRedraw(const QString& text, BarElementAlignment alignment = ALIGN_CENTER);
    // The text goes, its place is reset; repainted at once.
    void RemoveTextAndRedraw();
    QString GetText() const { return m_strText; }
    BarElementAlignment GetTextAlignment() const { return m_textAlignment; }

    // A command button (its text, the command it sends, its place); the has-button flag is set.
    void SetButton(const QString& label, int commandId, BarElementAlignment alignment = ALIGN_LEFT);
    void SetButtonToolTip(const QString& toolTip);
    // The button goes, the flag is cleared, its place is reset; repainted at once.
    void RemoveButtonAndRedraw();
    bool HasButton() const { return m_bHasButton; }
    int GetButtonCommand() const { return m_nButtonCommand; }
    BarElementAlignment GetButtonAlignment() const { return m_buttonAlignment; }
    // The button widget (always made; hidden while the bar has none).
    QToolButton* Button() const { return m_pButton; }

    // The image and its place; pixels of the transparent colour (when valid) are cleared. A null
    // image removes it.
    void SetBitmap(const QImage& image, const QColor& transparent = {}, BarElementAlignment alignment = ALIGN_RIGHT);
    void RemoveBitmap();
    const QImage& GetBitmap() const { return m_image; }
    BarElementAlignment GetBitmapAlignment() const { return m_imageAlignment; }

    // The rectangles of the last layout (bar coordinates; empty for a missing element).
    QRect TextRect() const { return m_rectText; }
    QRect ImageRect() const { return m_rectImage; }
    QRect ButtonRect() const { return m_rectButton; }

    // Places image, text and button.
    void RecalcLayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The button was clicked: its command.
    void buttonCommand(int commandId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int ContentHeight() const;
    void Redraw();

    int m_nFixedHeight = 0;
    QString m_strText;
    BarElementAlignment m_textAlignment = ALIGN_INVALID;
    bool m_bHasButton = false;
    int m_nButtonCommand = 0;
    BarElementAlignment m_buttonAlignment = ALIGN_INVALID;
    QImage m_image;
    BarElementAlignment m_imageAlignment = ALIGN_INVALID;
    QToolButton* m_pButton = nullptr;
    QRect m_rectText;
    QRect m_rectImage;
    QRect m_rectButton;
};
