#pragma once

// The small windows the task dialog builds its look from: texts on the white content band or
// on the grey footer band, icons drawn at a fixed size, and push buttons drawn as command links.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// A text (plain or with links) painted in its own colours over its own background.
class CXTaskDialogStatic : public QLabel
{
    Q_OBJECT
public:
    CXTaskDialogStatic(const QColor& text, const QColor& background, QWidget* parent);
};

// An empty control that draws an icon owned by the dialog (which may replace it) at 32 or 16
// pixels.
class CXTaskDialogIconStatic : public QWidget
{
    Q_OBJECT
public:
    CXTaskDialogIconStatic(const QIcon* icon, bool large, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QIcon* m_icon;
    bool m_large;
};

// A push button drawn as a command link: white face with a rounded frame, an optional arrow
// or shield at the left, the first line of its text in the large font and the rest (the note)
// word-wrapped in the normal font below.
class CXTaskDialogCommandLink : public QPushButton
{
    Q_OBJECT
public:
    enum class Image { None, Arrow, Shield };

    CXTaskDialogCommandLink(const QString& text, QWidget* parent);
    // Stores the fonts; the pens and arrow pictures are the class's own.
    void Init(const QFont& large, const QFont& normal);
    void SetImage(Image image);
    Image GetImage() const { return m_image; }
    bool IsHot() const { return m_hot; }
    // Colour of the text as it is drawn now.
    QColor TextColor() const;

    // Pictures shared by the dialog: the arrow (normal or hot) and the shield, 16 pixels.
    static QIcon ArrowIcon(bool hot);
    static QIcon ShieldIcon();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont m_large, m_normal;
    Image m_image = Image::None;
    bool m_hot = false;
};
