#pragma once

// The frame side of the web-browser and PDF views, acting on the CBaseFrame the view sits in:
// the small icon of the desktop's association for the kind (looked up once per kind), and on
// activation the document's full title centred in the caption bar, whose button goes. The
// caption text is removed when the view goes while its frame is the active one.

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class CBaseFrame;

// The icon of the desktop's association for the file name's type; the same icon for the run.
QIcon ViewFrameIcon(const QString& fileName);

class CViewFrameLink : public QObject
{
    Q_OBJECT
public:
    // Lives as long as its parent (the view); frame may be null (no frame: nothing happens).
    CViewFrameLink(CBaseFrame* frame, const QString& iconFileName, std::function<QString()> fullTitle,
                   QObject* parent);
    ~CViewFrameLink() override;

    bool IsActive() const { return m_active; }
    // The full title, centred, in the caption bar, while the frame is the program's active
    // window (else nothing).
    void ShowCaption() const;

private:
    void OnFrameActivated(bool active);
    // The host's active document window is this frame (no host: false).
    bool IsHostsActiveFrame() const;

    QPointer<CBaseFrame> m_frame;
    std::function<QString()> m_fullTitle;
    bool m_active = false;
};

class CWebBrowserFrame : public CViewFrameLink
{
    Q_OBJECT
public:
    CWebBrowserFrame(CBaseFrame* frame, std::function<QString()> fullTitle, QObject* parent)
        : CViewFrameLink(frame, QStringLiteral("page.html"), std::move(fullTitle), parent)
    {
    }
};

class CAdobeReaderFrame : public CViewFrameLink
{
    Q_OBJECT
public:
    CAdobeReaderFrame(CBaseFrame* frame, std::function<QString()> fullTitle, QObject* parent)
        : CViewFrameLink(frame, QStringLiteral("document.pdf"), std::move(fullTitle), parent)
    {
    }
};
