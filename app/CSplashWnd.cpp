/*
 * Shows a frameless start-up window that paints a picture with a version text and a status line
 * over it. The owner makes the window in its constructor, settings go in next, and Start then
 * loads the picture through Create and shows the result. The window can end by its own timer or by
 * the owner's Close; the owner's QPointer turns null once the window is destroyed, so its methods
 * test it first.
 */
#include "app/CSplashWnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace {

QFont SplashFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_versionFont(SplashFont(20, true))
    , m_statusFont(SplashFont(14, false))
{
    setObjectName(QStringLiteral("SplashWnd"));
    // An accepted close destroys the window, so it has to live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
}

CSplashWnd::~CSplashWnd() = default;

void CSplashWnd::SetBitmapFile(const QString& path)
{
    m_fromFile = true;
    m_file = path;
}

void CSplashWnd::SetBitmapResource(int id)
{
    m_fromFile = false;
    m_resourceId = id;
}

// Fails when no picture results: an unreadable file, or no file chosen and an id other than 319.
// The display time must be set before this call, as the timer starts here and not at the first
// show.
bool CSplashWnd::Create()
{
    if (m_fromFile)
        m_picture.load(m_file);
    else if (m_resourceId == 319)
        m_picture = BuiltInPicture();
    if (m_picture.isNull())
        return false;
    setFixedSize(m_picture.size());
    if (m_displayTime > 0)
        m_timerId = startTimer(m_displayTime);
    // Centres on the whole screen: a 380 x 230 picture on a 1920 x 1080 screen at the origin gives
    // (959, 539) - (189, 114), so the window moves to (770, 425).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    return true;
}

void CSplashWnd::SetStatusText(const QString& text)
{
    m_statusText = text;
    // repaint() draws at once, so the text appears even while start-up work keeps the event loop
    // from running. The area reaches down by the window's height because wrapped text can run
    // below StatusRect.
    repaint(StatusRect().adjusted(0, 0, 0, height()));
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    painter.setPen(m_textColor);
    painter.setFont(m_versionFont);
    const int versionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // The version rectangle grows downwards to hold the whole text, centred on its own width.
    QRect version = painter.boundingRect(m_versionRect, versionFlags, m_versionText);
    version.moveTop(m_versionRect.top());
    painter.drawText(version, versionFlags, m_versionText);
    painter.setFont(m_statusFont);
    const int statusFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    QRect status = painter.boundingRect(StatusRect(), statusFlags, m_statusText);
    // Only the measured height is kept. setLeft() leaves the right edge in place and so changes
    // the width, which is why the width is set after it.
    status.setLeft(StatusRect().left());
    status.setWidth(StatusRect().width());
    painter.drawText(status, statusFlags, m_statusText);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && m_timerId != 0) {
        // A QObject timer repeats until it is killed. The flag must be set before close(), or
        // closeEvent would refuse the request.
        killTimer(m_timerId);
        m_timerId = 0;
        m_closeAllowed = true;
        close();
        return;
    }
    QWidget::timerEvent(event);
}

void CSplashWnd::closeEvent(QCloseEvent* event)
{
    // The user cannot close the splash; only the program and the timer do.
    if (!m_closeAllowed) {
        event->ignore();
        return;
    }
    event->accept();
}

void CSplashWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window system does the drag where it can. Otherwise the offset is kept: a press at (800,
    // 450) on a window at (770, 425) gives (30, 25), which each move subtracts from the pointer
    // position.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CSplashWnd::mouseMoveEvent(QMouseEvent* event)
{
    // The button state is tested as well because no release handler clears m_dragging.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        m_dragging = false;
}

// The coordinates are fixed for 380 x 230. The status text starts at x 198, y 146, right of the
// dark band (120 wide) and below the subtitle, which ends at y 131.
QImage CSplashWnd::BuiltInPicture()
{
    QImage image(380, 230, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 230);
    background.setColorAt(0, QColor(250, 251, 253));
    background.setColorAt(1, QColor(218, 226, 240));
    p.fillRect(image.rect(), background);
    // The band on the left with a quill.
    QLinearGradient band(0, 0, 120, 0);
    band.setColorAt(0, QColor(6, 24, 68));
    band.setColorAt(1, QColor(28, 60, 122));
    p.fillRect(QRect(0, 0, 120, 230), band);
    QPainterPath feather;
    feather.moveTo(30, 190);
    feather.cubicTo(40, 125, 70, 60, 100, 30);
    feather.cubicTo(96, 80, 74, 135, 36, 182);
    feather.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 240, 248));
    p.drawPath(feather);
    p.setPen(QPen(QColor(6, 24, 68), 1.6));
    p.drawLine(QPointF(31, 188), QPointF(92, 42));
    p.setPen(QPen(QColor(200, 160, 60), 3));
    p.drawLine(QPointF(138, 106), QPointF(360, 106));
    // The program's name.
    QFont title(QStringLiteral("Arial"));
    title.setStyleHint(QFont::SansSerif);
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(6, 24, 68));
    p.drawText(QRect(136, 28, 220, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillon"));
    QFont subtitle = title;
    subtitle.setPixelSize(12);
    subtitle.setBold(false);
    p.setFont(subtitle);
    p.setPen(QColor(50, 66, 100));
    p.drawText(QRect(138, 112, 230, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cégiratok és nyomtatványok"));
    p.end();
    return image;
}

CSplashThread::CSplashThread()
    : m_wnd(new CSplashWnd)
{
}

CSplashThread::~CSplashThread()
{
    Close();
}

void CSplashThread::SetBitmapFile(const QString& path)
{
    if (m_wnd)
        m_wnd->SetBitmapFile(path);
}

void CSplashThread::SetBitmapResource(int id)
{
    if (m_wnd)
        m_wnd->SetBitmapResource(id);
}

bool CSplashThread::Start()
{
    if (!m_wnd)
        return false;
    if (!m_wnd->Create()) {
        // Deleting the window also clears the QPointer, so Exists() is false after a failed start.
        delete m_wnd.data();
        return false;
    }
    m_wnd->show();
    return true;
}

void CSplashThread::Show(bool show)
{
    if (m_wnd)
        m_wnd->setVisible(show);
}

// Deletes the window directly instead of waiting for a deferred delete, so it is gone when this
// returns. A second call finds a null pointer and does nothing.
void CSplashThread::Close()
{
    if (!m_wnd)
        return;
    m_wnd->AllowClose();
    m_wnd->hide();
    delete m_wnd.data();
}
