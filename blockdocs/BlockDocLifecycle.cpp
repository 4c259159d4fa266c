// Opening, titling and writing a block document by file kind; its two tree windows and the
// small tree helpers other parts call on it.

#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockRtfExport.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"

#include "core/Folders.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "platform/AppServices.h"
#include "platform/DocExt.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

void LifecycleError(const QString& instruction, const QString& content)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = instruction;
    params.content = content;
    params.icon = platform::TD_ERROR_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    services->TaskDialog(params);
}

// Rows tall enough for the accents of capitals ("Ö", "Ű"): in some fonts they reach above the
// font's ascent, and a row only as tall as the font's height cuts them at its top edge. The text
// stands in the middle of its row, so the row gets that overshoot above and below.
class CBlockTreeRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QFont font = option.font;
        if (const QVariant own = index.data(Qt::FontRole); own.canConvert<QFont>())
            font = qvariant_cast<QFont>(own).resolve(font);
        const QFontMetrics metrics(font);
        const QRect capitals = metrics.boundingRect(QStringLiteral("ÁÉÍÓÖŐÚÜŰ"));
        const int over = std::max(0, -capitals.top() - metrics.ascent());
        size.setHeight(std::max(size.height(), metrics.height() + 2 * over + 2));
        return size;
    }
};

QTreeView* LifecycleTreeView(CBlockItemTree* tree, const QString& name)
{
    auto* view = new QTreeView;
    view->setObjectName(name);
    view->setModel(new CBlockTreeModel(tree, view));
    view->setHeaderHidden(true);
    view->setDragEnabled(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setUniformRowHeights(true);
    view->setItemDelegate(new CBlockTreeRowDelegate(view));
    view->hide();
    return view;
}

} // namespace

CBlockTreeDoc::ExportHook& CBlockTreeDoc::RtfExportHook()
{
    static ExportHook hook = blockexport::SaveRtfFile;
    return hook;
}

CBlockTreeDoc::ExportHook& CBlockTreeDoc::WordExportHook()
{
    static ExportHook hook = blockexport::SaveWithWord;
    return hook;
}

// ---------------------------------------------------------------------------------------------
// Tree windows

void CBlockTreeDoc::CreateTreeWindows()
{
    // Windows exist only in a program with widgets (the form document also reads templates
    // without a window, and tools and benchmarks have none).
    if (m_blockTreeWindow || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_templateTreeWindow = LifecycleTreeView(&m_TemplateTree, QStringLiteral("244"));
    m_blockTreeWindow = LifecycleTreeView(&m_BlockTree, QStringLiteral("800"));
    // The view opens and closes items as the tree records them, and the user's expansions are
    // recorded in the tree (the expand hook keeps the blocks' expanded flags).
    QTreeView* view = m_blockTreeWindow;
    auto* model = static_cast<CBlockTreeModel*>(view->model());
    QObject::connect(view, &QTreeView::expanded, view, [this, model](const QModelIndex& index) {
        if (HBLOCKITEM item = model->ItemFromIndex(index); item && !m_BlockTree.IsExpanded(item))
            m_BlockTree.Expand(item, true);
    });
    QObject::connect(view, &QTreeView::collapsed, view, [this, model](const QModelIndex& index) {
        if (HBLOCKITEM item = model->ItemFromIndex(index); item && m_BlockTree.IsExpanded(item))
            m_BlockTree.Expand(item, false);
    });
}

void CBlockTreeDoc::SyncTreeWindowExpansion()
{
    if (!m_blockTreeWindow)
        return;
    auto* model = static_cast<CBlockTreeModel*>(m_blockTreeWindow->model());
    std::vector<HBLOCKITEM> stack(m_BlockTree.Children(nullptr).begin(), m_BlockTree.Children(nullptr).end());
    while (!stack.empty()) {
        HBLOCKITEM item = stack.back();
        stack.pop_back();
        m_blockTreeWindow->setExpanded(model->IndexFromItem(item), m_BlockTree.IsExpanded(item));
        for (HBLOCKITEM child : m_BlockTree.Children(item))
            stack.push_back(child);
    }
}

QTreeView* CBlockTreeDoc::BlockTreeWindow() const { return m_blockTreeWindow.data(); }
QTreeView* CBlockTreeDoc::TemplateTreeWindow() const { return m_templateTreeWindow.data(); }

void CBlockTreeDoc::DestroyTreeWindows()
{
    delete m_blockTreeWindow.data();
    delete m_templateTreeWindow.data();
}

void CBlockTreeDoc::ShowBlockTree()
{
    CreateTreeWindows();
    if (!m_blockTreeWindow)
        return;
    IFormDocShell* shell = FormDocShell();
    if (shell && m_nShortcutsBarPage < 0)
        m_nShortcutsBarPage = shell->AddShortcutsBarPage(m_blockTreeWindow, GetTitle());
    SyncTreeWindowExpansion();
    m_blockTreeWindow->show();
}

CDataBlock* CBlockTreeDoc::GetBlockFromItem(HBLOCKITEM item) const
{
    return static_cast<CDataBlock*>(m_BlockTree.GetItemData(item));
}

void CBlockTreeDoc::RelinkTreeItems(HBLOCKITEM item)
{
    std::vector<HBLOCKITEM> stack;
    if (item)
        stack.push_back(item);
    else
        for (HBLOCKITEM top : m_BlockTree.Children(nullptr))
            stack.push_back(top);
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        if (CDataBlock* block = GetBlockFromItem(current))
            block->TreeItem = current;
        for (HBLOCKITEM child : m_BlockTree.Children(current))
            stack.push_back(child);
    }
}

int CBlockTreeDoc::GetItemDepth(const CDataBlock* block) const
{
    int depth = 0;
    for (HBLOCKITEM item = block ? block->TreeItem : nullptr; item; item = m_BlockTree.GetParentItem(item))
        ++depth;
    return depth;
}

// ---------------------------------------------------------------------------------------------
// Opening and titles

bool CBlockTreeDoc::OnOpenDocument(const QString& path)
{
    CTraceScope scope(TraceName(u"OnOpenDocument"), u"Params: %s", path);
    // The automation owner is alive while the opener hands it over: from here on it is
    // followed by a guarded pointer.
    LiveOwner();
    if (!LoadVyx(path, true))
        return false;
    SetPathName(path, true);
    return true;
}

void CBlockTreeDoc::SetTitle(const QString& title)
{
    QString text = title;
    const qsizetype dot = text.lastIndexOf(u'.');
    if (dot >= 0 && QStringView(text).mid(dot).compare(u".vyx", Qt::CaseInsensitive) == 0)
        text.truncate(dot);
    m_strBaseTitle = text;
    if (text.size() > 20)
        text = text.left(20) + QStringLiteral("...");
    CDocument::SetTitle(text);
    if (m_nShortcutsBarPage >= 0)
        if (IFormDocShell* shell = FormDocShell())
            shell->SetShortcutsBarPageLabel(m_nShortcutsBarPage, text);
}

// ---------------------------------------------------------------------------------------------
// Writing by file kind

bool CBlockTreeDoc::OnSaveDocument(const QString& path)
{
    CTraceScope scope(TraceName(u"OnSaveDocument"), u"Params: %s", path);
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (path.isEmpty() || !QFileInfo(folder).isDir()) {
        LifecycleError(QStringLiteral("Hibás fájlnév!"),
                       QStringLiteral("A(z) \"%1\" könyvtár nem létezik!\nElképzelhető, hogy a fájlnév érvénytelen "
                                      "karaktert tartalmaz.")
                           .arg(folder));
        return false;
    }
    // The probe goes into the folder the write will use, never through a link the write refuses.
    QString instruction, content;
    if (!CheckSaveTargetFolder(path, instruction, content)) {
        LifecycleError(instruction, content);
        return false;
    }
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    int kind = eDocExtNone;
    if (dot <= 0 || !LookupDocExt(name.mid(dot + 1).toLower(), kind))
        kind = eDocExtNone;
    switch (kind) {
    case eDocExtVyx:
        return SaveVyx2(path);
    case eDocExtSzerzodesminta:
    case eDocExtNonprofitNyomtatvany:
        if (kind == OwnFileKind())
            return SaveVyx2(path);
        break;
    case eDocExtRtf:
        if (RtfExportHook())
            return RtfExportHook()(*this, path);
        break;
    case eDocExtDoc:
    case eDocExtDocx:
        if (WordExportHook())
            return WordExportHook()(*this, path);
        break;
    default:
        break;
    }
    // No kind of this document is written under that extension (a dotted name such as
    // "Szerződés 2025.05.05" ends in "05"): the user is told which kinds can be.
    QStringList writable{QStringLiteral("vyx"),
                         OwnFileKind() == eDocExtNonprofitNyomtatvany ? QStringLiteral("vyx3") : QStringLiteral("vyx2")};
    if (RtfExportHook())
        writable << QStringLiteral("rtf");
    if (WordExportHook() && blockexport::WordExportOffered())
        writable << QStringLiteral("docx") << QStringLiteral("doc");
    return ReportUnwritableDocKind(path, writable);
}
