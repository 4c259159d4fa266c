// The block documents in the main frame: creating them by template and form code, probing
// nonprofit containers, their view until the block-document view exists, and the routing of
// Save and Save As to the active block document.

#include "app/CMainFrameBlockDocs.h"

#include "app/CMainFrame.h"
#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockTreeDoc.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The form code a contract-template container's first XML entry names; 13 when none does.
int BlockDocsFormCodeOf(const QString& path)
{
    try {
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        if (!archive.OpenFile(path))
            return 13;
        const std::vector<int> xml = archive.FindMatches(QStringLiteral("*.xml"));
        const int code = xml.empty() ? 0 : CMainFrame::SzerzodesmintaCodeOfEntry(archive.GetFileName(xml.front()));
        return code ? code : 13;
    } catch (const CZipException&) {
        return 13;
    }
}

// The view of a block document until its page view is installed: the title and the hint that
// the blocks are on the navigation bar's page; the block tree goes there at once.
class CBlockDocPlainView : public QWidget
{
public:
    explicit CBlockDocPlainView(CBlockTreeDoc* doc) : m_title(new QLabel(this)), m_hint(new QLabel(this))
    {
        setObjectName(QStringLiteral("BlockDocView"));
        setAutoFillBackground(true);
        QPalette look = palette();
        look.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF9));
        setPalette(look);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 30, 40, 30);
        QFont font = m_title->font();
        font.setPointSize(14);
        font.setBold(true);
        m_title->setFont(font);
        m_title->setWordWrap(true);
        m_hint->setWordWrap(true);
        layout->addWidget(m_title);
        layout->addWidget(m_hint);
        layout->addStretch(1);
        ShowTitle(doc);
        doc->ShowBlockTree();
    }
    // The texts follow the document's title (a save may rename it).
    void ShowTitle(const CBlockTreeDoc* doc)
    {
        m_title->setText(doc->m_strBaseTitle);
        m_hint->setText(QStringLiteral("A dokumentum blokkjai a navigációs sáv „%1” lapján láthatók.").arg(doc->GetTitle()));
    }

private:
    QLabel* m_title;
    QLabel* m_hint;
};

// After a save the child's window and its view show the document's new title.
void BlockDocsFollowTitle(CMainFrame& frame, CChildFrame* child, const CBlockTreeDoc* doc)
{
    if (!child || !doc || doc->GetTitle().isEmpty())
        return;
    child->setWindowTitle(doc->GetTitle());
    if (auto* view = dynamic_cast<CBlockDocPlainView*>(child->ViewWidget()))
        view->ShowTitle(doc);
    frame.UpdateFrameTitles();
}

} // namespace

CBlockTreeDoc* BlockDocumentOf(CChildFrame* child)
{
    if (!child || (child->TemplateId() != CMainFrame::kTplSzerzodesminta && child->TemplateId() != CMainFrame::kTplNonprofit))
        return nullptr;
    return dynamic_cast<CBlockTreeDoc*>(child->Document());
}

void InstallBlockDocuments(CMainFrame& frame)
{
    frame.SetDocumentFactory(CMainFrame::kTplSzerzodesminta,
                             [](int, int, const QString& path) -> std::unique_ptr<platform::CDocument> {
                                 return CreateSzerzodesmintaDoc(BlockDocsFormCodeOf(path));
                             });
    frame.SetDocumentFactory(CMainFrame::kTplNonprofit, [](int, int, const QString&) -> std::unique_ptr<platform::CDocument> {
        return std::make_unique<CNonprofitNyomtatvanyDoc>();
    });
    frame.SetNonprofitProbe([](CZipArchive& archive, int& kind, QByteArray* package, QString& version) {
        int formCode = 0;
        return GetNonprofitDocType(archive, kind, package, formCode, version);
    });
    for (int templateId : {CMainFrame::kTplSzerzodesminta, CMainFrame::kTplNonprofit})
        frame.SetViewFactory(templateId, [](CChildFrame* child) -> QWidget* {
            CBlockTreeDoc* doc = BlockDocumentOf(child);
            return doc ? new CBlockDocPlainView(doc) : nullptr;
        });

    // Save and Save As of the active block document, with their update rules.
    QPointer<CMainFrame> guard(&frame);
    frame.AddCommandTarget([guard](int id) {
        if (!guard || (id != CMainFrame::kCmdFileSave && id != CMainFrame::kCmdFileSaveAs))
            return false;
        QPointer<CChildFrame> child = guard->ActiveChild();
        CBlockTreeDoc* doc = BlockDocumentOf(child);
        if (!doc)
            return false;
        if (id == CMainFrame::kCmdFileSave) {
            if (doc->CanFileSave())
                doc->OnFileSave();
        } else if (doc->CanFileSaveAs()) {
            doc->OnFileSaveAs();
        }
        if (guard && child)
            BlockDocsFollowTitle(*guard, child, doc);
        return true;
    });
    frame.AddUpdateTarget([guard](int id, CMainFrame::CommandState& state) {
        if (!guard || (id != CMainFrame::kCmdFileSave && id != CMainFrame::kCmdFileSaveAs))
            return false;
        CBlockTreeDoc* doc = BlockDocumentOf(guard->ActiveChild());
        if (!doc)
            return false;
        state.enabled = id == CMainFrame::kCmdFileSave ? doc->CanFileSave() : doc->CanFileSaveAs();
        return true;
    });
}
