#pragma once

// An edit with a browse button at its right end, over the prompt edit: the button sits in a
// strip the text never enters, and opens a file dialog, a folder dialog or tells the owner
// (browseCommand), by mode. Alt+Down and Alt+Right browse too. The dialogs go through
// IBrowseDialogs so that tests script them.

#include "widgets/CXEditPrompt.h"

#include <QPixmap>
#include <QRect>
#include <QSize>

#include <optional>

class QPainter;

// The file and folder dialogs of the browse button. The default one shows Qt's dialogs.
class IBrowseDialogs
{
public:
    virtual ~IBrowseDialogs();
    // The file chosen, or nothing when cancelled. filter is in the "text|*.ext|…||" form.
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& fileName,
                                            const QString& defaultExt, const QString& filter) = 0;
    // The folder chosen, or nothing when cancelled.
    virtual std::optional<QString> PickFolder(QWidget* parent, const QString& startFolder,
                                              const QString& title) = 0;
};

// Turns a "text|*.ext;*.x|…||" filter into Qt's "text (*.ext *.x);;…" form; a text that already
// names its patterns in brackets stays as it is. Empty for an empty filter.
QString BrowseFilterToQt(const QString& filter);

class CMFCEditBrowseCtrlX : public CXEditPrompt
{
    Q_OBJECT
public:
    enum BrowseMode { BrowseMode_None = 0, BrowseMode_Default = 1, BrowseMode_File = 2, BrowseMode_Folder = 3 };

    explicit CMFCEditBrowseCtrlX(QWidget* parent = nullptr);
    ~CMFCEditBrowseCtrlX() override;

    // Default mode (enable) or none; the button shows the label; no image.
    void EnableBrowseButton(bool enable = true, const QString& label = QStringLiteral("..."));
    // File mode with the default extension and the filter ("text|pattern|…||"); built-in images.
    void EnableFileBrowseButton(const QString& defaultExt = {}, const QString& filter = {});
    // Folder mode; built-in images. The folder dialog's title is m_strBrowseTitle.
    void EnableFolderBrowseButton();
    // The dialog editor's mode tag: 0 none with "...", 1 file, 2 folder, 3 default with "...";
    // other values change nothing.
    void ApplyDialogInitMode(int tag);

    int GetMode() const { return m_Mode; }
    // The button in widget coordinates; empty in mode none.
    QRect GetButtonRect() const { return HasButton() ? ComputeButtonRect() : QRect(); }
    int GetBrowseButtonWidth() const { return m_nBrowseButtonWidth; }
    QSize GetImageSize() const { return m_sizeImage; }
    bool IsButtonPressed() const { return m_bIsButtonPressed; }
    bool IsButtonHighlighted() const { return m_bIsButtonHighlighted; }
    bool IsButtonCaptured() const { return m_bIsButtonCaptured; }

    // Program-wide dialogs of every browse button; null puts back Qt's. Not owned.
    static void SetBrowseDialogs(IBrowseDialogs* dialogs);
    static IBrowseDialogs& BrowseDialogs();

    // The built-in 16 × 16 images: 0 folder, 1 file.
    static QPixmap BuiltInImage(int index);

    // Title of the folder dialog; the owning dialog sets it.
    QString m_strBrowseTitle;

signals:
    // Mode default: the button was used; the owner acts.
    void browseCommand();
    // Queued once after the button changed the text.
    void afterUpdate();

public:
    virtual void OnBrowse();
    // Draws the button face and its image or label.
    virtual void OnDrawBrowseButton(QPainter& painter, const QRect& rect, bool pressed, bool highlighted);
    virtual void OnChangeLayout();
    // Marks nothing itself: queues afterUpdate.
    virtual void OnAfterUpdate();
    // Warns that the name holds wildcards and returns false (browse stops).
    virtual bool OnIllegalFileName(QString& fileName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool HasButton() const { return m_Mode != BrowseMode_None; }
    bool InButton(const QPoint& pos) const { return GetButtonRect().contains(pos); }
    QRect ComputeButtonRect() const;
    void CancelButtonMode();

    QRect m_rectBtn;
    int m_nBrowseButtonWidth = 20;
    bool m_bIsButtonPressed = false;
    bool m_bIsButtonHighlighted = false;
    bool m_bIsButtonCaptured = false;
    bool m_bDefaultImage = true;
    QSize m_sizeImage{0, 0};
    QString m_strLabel;
    QString m_strDefFileExt;
    QString m_strFileFilter;
    int m_Mode = BrowseMode_None;
};
