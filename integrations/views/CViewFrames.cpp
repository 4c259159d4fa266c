#include "integrations/views/CViewFrames.h"

#include "integrations/views/IWebViewHost.h"
#include "widgets/CBaseFrame.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

#include <map>

QIcon ViewFrameIcon(const QString& fileName)
{
    static std::map<QString, QIcon> icons;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    auto it = icons.find(suffix);
    if (it != icons.end())
        return it->second;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icons.emplace(suffix, icon).first->second;
}

CViewFrameLink::CViewFrameLink(CBaseFrame* frame, const QString& iconFileName, std::function<QString()> fullTitle,
                               QObject* parent)
    : QObject(parent), m_frame(frame), m_fullTitle(std::move(fullTitle))
{
    if (!frame)
        return;
    frame->setWindowIcon(ViewFrameIcon(iconFileName));
    connect(frame, &CBaseFrame::frameActivated, this, &CViewFrameLink::OnFrameActivated);
}

CViewFrameLink::~CViewFrameLink()
{
    if (m_active)
        if (IWebViewHost* host = WebViewHost())
            host->SetCaption(QString());
}

bool CViewFrameLink::IsHostsActiveFrame() const
{
    IWebViewHost* host = WebViewHost();
    return host && host->IsActiveFrame(m_frame.data());
}

void CViewFrameLink::ShowCaption() const
{
    // Only the program's active window writes: the groups activate their front windows again
    // of their own accord (the frame active again, a window fitted to its group), and such a
    // window behind the active one must not take the caption bar over.
    if (IWebViewHost* host = WebViewHost(); host && m_fullTitle && IsHostsActiveFrame())
        host->SetCaption(m_fullTitle());
}

void CViewFrameLink::OnFrameActivated(bool active)
{
    m_active = active;
    if (!active || !IsHostsActiveFrame())
        return;
    ShowCaption();
    if (IWebViewHost* host = WebViewHost())
        host->RemoveCaptionButton();
    // The main frame writes its own caption after a document opened: ours comes after it.
    QTimer::singleShot(0, this, [this] {
        if (m_active)
            ShowCaption();
    });
}
