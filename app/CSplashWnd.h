#pragma once

// The splash window of the start-up: a picture with the program's version text and a status
// line. Qt draws widgets only on the main thread, so the window lives there; CSplashThread keeps
// its name as the owner that the application drives (create, show, hide, close) and reaches the
// window only through a guarded pointer: a window that failed to load its picture or that closed
// itself on its timer is simply gone, never waited for.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class CSplashWnd : public QWidget
{
    Q_OBJECT
public:
    CSplashWnd();
    ~CSplashWnd() override;

    // The picture: a file (any format Qt reads) or a built-in picture id (319). Loaded by Create.
    void SetBitmapFile(const QString& path);
    void SetBitmapResource(int id);
    // Loads the picture, sizes the window to it, starts the display-time timer and centres the
    // window. False when the picture cannot be loaded (no window is shown then).
    bool Create();

    void SetVersionText(const QString& text) { m_versionText = text; }
    void SetVersionRect(const QRect& rect) { m_versionRect = rect; }
    void SetTextColor(const QColor& color) { m_textColor = color; }
    // The version font is a copy of the given one.
    void SetVersionFont(const QFont& font) { m_versionFont = font; }
    // 0: no automatic close.
    void SetDisplayTime(int ms) { m_displayTime = ms; }
    // Stores the text and repaints at once.
    void SetStatusText(const QString& text);
    QString StatusText() const { return m_statusText; }
    // Lets the next close request through (the program's own close and the timer).
    void AllowClose() { m_closeAllowed = true; }

    // The rectangle of the status text: left 198, top 146, right 331, bottom 171.
    static QRect StatusRect() { return QRect(QPoint(198, 146), QPoint(330, 170)); }
    // The program's own splash picture (id 319), drawn here.
    static QImage BuiltInPicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    bool m_fromFile = false;
    QString m_file;
    int m_resourceId = 0;
    QString m_versionText;
    QFont m_versionFont;
    QFont m_statusFont;
    QRect m_versionRect;
    QColor m_textColor = Qt::black;
    int m_displayTime = 0;
    int m_timerId = 0;
    QString m_statusText;
    bool m_closeAllowed = false;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// The owner of the splash window.
class CSplashThread
{
public:
    CSplashThread();
    ~CSplashThread(); // closes the window when it still exists

    void SetBitmapFile(const QString& path);
    void SetBitmapResource(int id);
    // The window, for its settings before Start; null once it has gone.
    CSplashWnd* Window() const { return m_wnd.data(); }
    // Creates and shows the window; false when its picture failed (the window is gone then).
    bool Start();
    // Shows or hides the window when it exists.
    void Show(bool show);
    // Closes the window when it exists.
    void Close();
    bool Exists() const { return !m_wnd.isNull(); }

private:
    QPointer<CSplashWnd> m_wnd;
};
