// The page bar: its button model, its widget, the label and picture rules, and the document's
// operations that fill it.

#include "document/PageBar.h"

#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "core/UrlEncoding.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/NamedMessages.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstddef>

// The page pictures, embedded at build time (document/sources.cmake).
extern const unsigned char kPageBar153[], kPageBar176[], kPageBar182[], kPageBar183[], kPageBar189[],
    kPageBar190[], kPageBar191[], kPageBar192[];
extern const std::size_t kPageBar153Size, kPageBar176Size, kPageBar182Size, kPageBar183Size, kPageBar189Size,
    kPageBar190Size, kPageBar191Size, kPageBar192Size;

namespace {

// A button's command is this base plus a page index or page id, so number 3 becomes 0x4003;
// OnPageCommand subtracts the base again.
constexpr int kPageBarCommandBase = 0x4000;

QByteArray PageBarSvg(int bitmap)
{
    // fromRawData does not copy: the byte array points straight into the embedded picture, which
    // lives as long as the program.
    auto bytes = [](const unsigned char* data, std::size_t size) {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    };
    switch (bitmap) {
    case 153: return bytes(kPageBar153, kPageBar153Size);
    case 176: return bytes(kPageBar176, kPageBar176Size);
    case 182: return bytes(kPageBar182, kPageBar182Size);
    case 183: return bytes(kPageBar183, kPageBar183Size);
    case 189: return bytes(kPageBar189, kPageBar189Size);
    case 190: return bytes(kPageBar190, kPageBar190Size);
    case 191: return bytes(kPageBar191, kPageBar191Size);
    case 192: return bytes(kPageBar192, kPageBar192Size);
    // Any other number, -1 included, gives empty bytes, which PageBarIcon turns into an empty
    // icon.
    default: return {};
    }
}

// False when there is no application object or only a QCoreApplication; widgets may not be created
// then.
bool PageBarHasGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString PageBarShownText(const QString& label)
{
    // Labels break their lines with "\r\n"; the button's text keeps only the "\n".
    QString text = label;
    text.remove(u'\r');
    return text;
}

bool PageBarIsOlder(const CKvrEditorDoc& doc)
{
    // Below 1.1.3 a page's button is addressed by the page's index and labelled by its number;
    // from 1.1.3 on the page's id and name are used.
    return CompareVersions(doc.m_strVersion, QStringLiteral("1.1.3")) < 0;
}

// The bar's scrolled pane: "RM_SETBUTTONVISIBLE" scrolls a page's button into view.
class CPageBarPane : public QScrollArea
{
public:
    CPageBarPane(CPageBar* bar, QWidget* parent) : QScrollArea(parent), m_bar(bar) {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == platform::CNamedMessageEvent::EventType()) {
            static const int setVisible = platform::RegisterNamedMessage(QStringLiteral("RM_SETBUTTONVISIBLE"));
            const auto* message = static_cast<platform::CNamedMessageEvent*>(event);
            if (message->Message() == setVisible) {
                // WParam carries the button's position in the bar, not its command.
                m_bar->SetButtonVisible(int(std::intptr_t(message->WParam())));
                return true;
            }
        }
        return QScrollArea::event(event);
    }

private:
    CPageBar* m_bar;
};

// Watches the pane, its column and its buttons: key presses go to the bar's key target, and a
// right click on a button does nothing (no press, no menu).
class CPageBarInput : public QObject
{
public:
    CPageBarInput(CPageBar* bar, QObject* parent) : QObject(parent), m_bar(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // The target is asked for at each key press, so the key goes to whatever page window
            // exists at that moment. With none, the watched widget handles the key itself.
            QObject* target = m_bar->keyTarget ? m_bar->keyTarget() : nullptr;
            if (!target)
                return false;
            // sendEvent delivers at once and does not take over the event. Returning true then
            // keeps the bar from handling the same key a second time.
            QCoreApplication::sendEvent(target, event);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // Left clicks pass through, and so do right clicks on the pane or the column, since
            // neither is a QToolButton.
            return qobject_cast<QToolButton*>(watched) &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        case QEvent::ContextMenu:
            return qobject_cast<QToolButton*>(watched) != nullptr;
        default:
            return false;
        }
    }

private:
    CPageBar* m_bar;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Rules

QIcon PageBarIcon(int bitmap)
{
    // Kept for the run (never destroyed after the application object).
    static auto* cache = new QHash<int, QIcon>;
    const auto found = cache->constFind(bitmap);
    if (found != cache->cend())
        return *found;
    QIcon icon;
    const QByteArray svg = PageBarSvg(bitmap);
    if (!svg.isEmpty()) {
        QSvgRenderer renderer(svg);
        // The 32 pixel picture matches the icon size SyncWidget sets; the 64 pixel one serves
        // screens with a doubled pixel ratio.
        for (int size : {32, 64}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            // Painting has to end before the icon takes its copy of the pixmap.
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    // Empty icons are cached too, so a number without a picture is looked up only once.
    cache->insert(bitmap, icon);
    return icon;
}

// Picks the picture by supplement, changed and current. A changed supplement page that is current
// gets 192; in an older document the supplement flag is ignored and the same page gets 183. No
// page gives -1, which the widget shows as no icon.
int PageButtonBitmap(const CDocPageSettings* page, bool older, bool current)
{
    static const int kPageBarOrdinary[2][2] = {{153, 176}, {182, 183}};   // [changed][current]
    static const int kPageBarSupplement[2][2] = {{189, 190}, {191, 192}};
    if (!page)
        return -1;
    const bool supplement = page->m_bSupplement && !older;
    const auto& set = supplement ? kPageBarSupplement : kPageBarOrdinary;
    return set[page->m_bChanged ? 1 : 0][current ? 1 : 0];
}

void SetPageButtonImage(CPageBarButton* button, const CDocPageSettings* page, bool older, bool current)
{
    if (!button)
        return;
    button->SetImage(PageButtonBitmap(page, older, current));
}

// Builds the label from the page's name, or from its number when there is no name to use: index 0
// gives "1. oldal". Outside the designer "$$Adatok, A/B" becomes "Adatok", "A" and "B" on three
// lines; the designer keeps the dollar signs.
QString PageButtonLabel(const CDocPageSettings* page, int index, bool older, bool designer)
{
    QString label = older || !page || page->m_strPageName.isEmpty() ? QStringLiteral("%1. oldal").arg(index + 1)
                                                                     : page->m_strPageName;
    if (!designer) {
        qsizetype dollars = 0;
        // Only leading dollar signs are counted, so one further inside the name stays.
        while (dollars < label.size() && label[dollars] == u'$')
            ++dollars;
        label.remove(0, dollars);
    }
    label.replace(QStringLiteral(", "), QStringLiteral("\r\n"));
    label.replace(QStringLiteral("/"), QStringLiteral("\r\n"));
    // Decoding comes last, so a comma or slash that appears only through decoding does not break
    // the line.
    return UrlDecode(label);
}

// ---------------------------------------------------------------------------------------------
// The model and its widget

void CPageBarButton::SetImage(int bitmap)
{
    // The number is stored even while the bar is locked; the widget then picks it up at the final
    // unlock.
    image = bitmap;
    if (bar)
        bar->Refresh();
}

CPageBar::CPageBar() = default;

CPageBar::~CPageBar()
{
    // The callbacks go first, so nothing that happens while the widget is being deleted can call
    // back through them. The widget must not outlive the bar, because its pane, input filter and
    // click handlers hold plain pointers to it.
    onCommand = nullptr;
    keyTarget = nullptr;
    delete m_pWidget.data();
}

void CPageBar::Create(QWidget* parent)
{
    if (m_bCreated)
        return;
    // Set before the check for a GUI: without one the bar counts as created and works as a model
    // only, with SyncWidget doing nothing.
    m_bCreated = true;
    if (!parent && !PageBarHasGui())
        return;
    auto* area = new CPageBarPane(this, parent);
    area->setObjectName(QStringLiteral("pageBar"));
    // The filter is a child of the pane and is deleted with it.
    m_pInput = new CPageBarInput(this, area);
    area->installEventFilter(m_pInput);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pColumn = new QWidget;
    m_pColumn->setObjectName(QStringLiteral("pageBarColumn"));
    m_pColumn->installEventFilter(m_pInput);
    auto* layout = new QVBoxLayout(m_pColumn);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addStretch(1);
    area->setWidget(m_pColumn);
    m_pWidget = area;
    // Buttons inserted before the widget existed get their tool buttons here.
    SyncWidget();
}

// Locks nest: each call needs its own UnlockUpdates, and the widget stays as it was until the last
// one.
void CPageBar::LockUpdates() { ++m_nLock; }

void CPageBar::UnlockUpdates()
{
    // An unlock without a lock is ignored, so the count cannot go below zero. With two locks held,
    // the first unlock only lowers the count to 1 and the second one syncs.
    if (m_nLock > 0 && --m_nLock == 0)
        SyncWidget();
}

void CPageBar::Refresh()
{
    if (m_nLock == 0)
        SyncWidget();
}

void CPageBar::RemoveAll()
{
    // This deletes the button models, so pointers obtained from InsertButton or GetButton must not
    // be used afterwards.
    m_Buttons.clear();
    m_nVisible = -1;
    Refresh();
}

// A negative position, or one at or past the end, appends. The bar owns the button; the returned
// pointer survives later insertions, since the list moves only the owning pointers. Commands
// should be unique, because lookup and removal stop at the first match.
CPageBarButton* CPageBar::InsertButton(int position, const QString& label, int command)
{
    auto button = std::make_unique<CPageBarButton>();
    button->command = command;
    button->label = label;
    button->bar = this;
    CPageBarButton* raw = button.get();
    if (position < 0 || position >= int(m_Buttons.size()))
        m_Buttons.push_back(std::move(button));
    else
        m_Buttons.insert(m_Buttons.begin() + position, std::move(button));
    Refresh();
    return raw;
}

CPageBarButton* CPageBar::GetButtonById(int command) const
{
    for (const auto& button : m_Buttons)
        if (button->command == command)
            return button.get();
    return nullptr;
}

CPageBarButton* CPageBar::GetButton(int index) const
{
    return index >= 0 && index < int(m_Buttons.size()) ? m_Buttons[size_t(index)].get() : nullptr;
}

bool CPageBar::RemoveButton(int command)
{
    for (auto it = m_Buttons.begin(); it != m_Buttons.end(); ++it)
        if ((*it)->command == command) {
            // Erasing invalidates the iterator, so the loop is left at once.
            m_Buttons.erase(it);
            Refresh();
            return true;
        }
    return false;
}

// Takes a position in the model and finds the tool button by the object name made from its
// command: command 0x4003 is "pageButton_16387". During a lock the model may be ahead of the
// widget, so a new button can be scrolled to only after the unlock.
void CPageBar::SetButtonVisible(int index)
{
    m_nVisible = index;
    if (!m_pWidget || !m_pColumn)
        return;
    const QString name = index >= 0 && index < int(m_Buttons.size())
        ? QStringLiteral("pageButton_%1").arg(m_Buttons[size_t(index)]->command)
        : QString();
    if (auto* button = m_pColumn->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly))
        static_cast<QScrollArea*>(m_pWidget.data())->ensureWidgetVisible(button);
}

// The widget follows the model: buttons are kept by command, made or deleted as needed and
// laid out again in the model's order.
void CPageBar::SyncWidget()
{
    if (!m_pWidget || !m_pColumn)
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_pColumn->layout());
    // Maps command to tool button. Each one reused below is taken out, so what remains at the end
    // has no model any more.
    QHash<int, QToolButton*> existing;
    for (QToolButton* button : m_pColumn->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        existing.insert(button->property("pageCommand").toInt(), button);
    // Deleting a layout item does not delete its widget; the tool buttons stay children of the
    // column and are added again in model order.
    while (layout->count() > 0)
        delete layout->takeAt(0);
    for (const auto& model : m_Buttons) {
        QToolButton* button = existing.take(model->command);
        if (!button) {
            button = new QToolButton(m_pColumn);
            button->setObjectName(QStringLiteral("pageButton_%1").arg(model->command));
            button->setProperty("pageCommand", model->command);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            button->setIconSize(QSize(32, 32));
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->installEventFilter(m_pInput);
            const int command = model->command;
            // The command is captured by value, not the model, because RemoveAll may delete the
            // model while its tool button is kept for a new one with the same command.
            QObject::connect(button, &QToolButton::clicked, button, [this, command] {
                if (onCommand)
                    onCommand(command);
            });
        }
        const QString text = PageBarShownText(model->label);
        if (button->text() != text)
            button->setText(text);
        // A property never set reads as 0, so the isValid test is what makes a new button take its
        // first picture even if that number is 0.
        if (button->property("pageImage").toInt() != model->image || !button->property("pageImage").isValid()) {
            button->setProperty("pageImage", model->image);
            button->setIcon(model->image >= 0 ? PageBarIcon(model->image) : QIcon());
        }
        layout->addWidget(button);
    }
    // The stretch takes the spare height below the last button and keeps the buttons at the top.
    layout->addStretch(1);
    for (QToolButton* stale : existing)
        delete stale;
}

// ---------------------------------------------------------------------------------------------
// The document's page-bar operations

void CKvrEditorDoc::CreateShortcutsPane(QWidget* tabbedPane)
{
    if (!m_wndPageBar)
        m_wndPageBar = std::make_unique<CPageBar>();
    if (m_wndPageBar->HasWindow())
        return;
    m_wndPageBar->Create(tabbedPane);
    m_wndPageBar->onCommand = [this](int command) { OnPageCommand(command); };
    // Keys pressed on the bar act on the form's page as if pressed there.
    m_wndPageBar->keyTarget = [this]() -> QObject* { return dynamic_cast<QObject*>(GetFirstPageWindow()); };
    QWidget* widget = m_wndPageBar->Widget();
    // A given pane gets the bar as a tab if it is a tab widget; the shell is not asked then and
    // m_nShortcutsPage stays unchanged.
    if (tabbedPane) {
        if (auto* tabs = qobject_cast<QTabWidget*>(tabbedPane)) {
            const int tab = tabs->addTab(widget, QStringLiteral("Oldal térkép"));
            tabs->setCurrentIndex(tab);
        }
        return;
    }
    IFormDocShell* shell = FormDocShell();
    const int index = shell && widget ? shell->AddShortcutsBarPage(widget, m_strFullTitle) : -1;
    // Never left negative here, so ResetOutlookBar does not ask for the pane again when there is
    // no shell or no widget.
    m_nShortcutsPage = index >= 0 ? index : 0;
}

// Rebuilds the whole model from the page list under one lock, so the widget is synced once at the
// end and tool buttons whose commands return are reused. m_bTreeRefresh is off meanwhile and gets
// its former value back on both ways out.
void CKvrEditorDoc::ResetOutlookBar(int currentPage)
{
    const bool treeRefresh = m_bTreeRefresh;
    m_bTreeRefresh = false;
    if (m_nShortcutsPage < 0)
        CreateShortcutsPane(nullptr);
    CPageBar* bar = m_wndPageBar.get();
    if (!bar) {
        m_bTreeRefresh = treeRefresh;
        return;
    }
    bar->LockUpdates();
    bar->RemoveAll();
    if (g_bDesignerMode) {
        for (size_t i = 0; i < m_DesignerPages.size(); ++i) {
            // Designer commands hold the page's index, which is how OnPageCommand reads them in
            // designer mode.
            CPageBarButton* button = bar->InsertButton(
                -1, PageButtonLabel(m_DesignerPages[i], int(i), false, true), kPageBarCommandBase + int(i));
            button->SetImage(int(i) == currentPage ? 176 : 153);
        }
    } else {
        const bool older = PageBarIsOlder(*this);
        // The lock argument is false because this method already holds one.
        for (size_t i = 0; i < m_DocumentPages.size(); ++i)
            AddPageButton(-1, m_DocumentPages[i], int(i), older, int(i) == currentPage, false);
    }
    bar->SetButtonVisible(currentPage);
    bar->UnlockUpdates();
    // Repeated after the unlock, because only now do the tool buttons of newly added pages exist.
    bar->SetButtonVisible(currentPage);
    m_bTreeRefresh = treeRefresh;
}

void CKvrEditorDoc::AddPageButton(int position, CDocPageSettings* page, int index, bool older, bool current,
                                  bool lock)
{
    CPageBar* bar = m_wndPageBar.get();
    if (!bar || !bar->HasWindow() || !page)
        return;
    if (lock)
        bar->LockUpdates();
    // A page with id 7 at index 2 gets 0x4007, or 0x4002 in an older document. OnPageModified and
    // MarkCurrentPageButton must build the command the same way to find the button again.
    const int command = kPageBarCommandBase + (older ? index : int(page->m_nPageId));
    bar->InsertButton(position, PageButtonLabel(page, index, older, g_bDesignerMode), command);
    SetPageButtonImage(bar->GetButtonById(command), page, older, current);
    if (lock)
        bar->UnlockUpdates();
}

// Returns 0 only when there is no bar; 1 does not prove that a button had this command.
int CKvrEditorDoc::RemovePageButton(int command)
{
    CPageBar* bar = m_wndPageBar.get();
    if (!bar || !bar->HasWindow())
        return 0;
    bar->LockUpdates();
    bar->RemoveButton(command);
    // Without a filing XML the remaining buttons are numbered afresh: removing the second of three
    // leaves "1. oldal" and "2. oldal". Separators are skipped and use up no number. The labels
    // are written directly, so it is the unlock that brings them to the widget.
    if (!HasFilingXml()) {
        int number = 0;
        for (int i = 0; i < bar->GetButtonCount(); ++i) {
            CPageBarButton* button = bar->GetButton(i);
            if (button->separator)
                continue;
            button->label = QStringLiteral("%1. oldal").arg(++number);
        }
    }
    bar->UnlockUpdates();
    return 1;
}

void CKvrEditorDoc::OnPageModified(CDocPageSettings* page)
{
    CPageBar* bar = m_wndPageBar.get();
    if (!bar || !page || IsCompanyFormDocument())
        return;
    const bool older = PageBarIsOlder(*this);
    const int index = GetPageIndex(page);
    const int command = kPageBarCommandBase + (older ? index : int(page->m_nPageId));
    // A page without a button gives null here, which SetPageButtonImage ignores. The index >= 0
    // test keeps a negative index from matching a negative m_nCurrentPage.
    SetPageButtonImage(bar->GetButtonById(command), page, older, index >= 0 && index == m_nCurrentPage);
}

void CKvrEditorDoc::OnPageCommand(int command)
{
    // Undoes the command made when the button was added: 0x4002 gives 2, which is an index in the
    // designer and in older documents, otherwise a page id to be looked up.
    const int number = command - kPageBarCommandBase;
    const bool byIndex = g_bDesignerMode || PageBarIsOlder(*this);
    const int index = byIndex ? number : GetPageIdxFromCmd(std::uint16_t(number));
    if (index < 0 || index >= GetPageCount())
        return;
    // Set before ShowPage, so code run by the page change already sees the new current page.
    m_nCurrentPage = index;
    if (auto* navigator = dynamic_cast<IFormPageNavigator*>(GetFirstPageWindow()))
        navigator->ShowPage(index);
    MarkCurrentPageButton(index);
}

void CKvrEditorDoc::MarkCurrentPageButton(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    m_nCurrentPage = index;
    CPageBar* bar = m_wndPageBar.get();
    if (!bar)
        return;
    // Every picture again: the bar may have been built with another current page.
    bar->LockUpdates();
    if (g_bDesignerMode) {
        // In the designer the button's position equals the page's index, so no lookup by command
        // is needed.
        for (int i = 0; i < bar->GetButtonCount(); ++i)
            bar->GetButton(i)->SetImage(i == index ? 176 : 153);
    } else {
        const bool older = PageBarIsOlder(*this);
        for (size_t i = 0; i < m_DocumentPages.size(); ++i) {
            CDocPageSettings* page = m_DocumentPages[i];
            SetPageButtonImage(bar->GetButtonById(kPageBarCommandBase + (older ? int(i) : int(page->m_nPageId))),
                               page, older, int(i) == index);
        }
    }
    bar->UnlockUpdates();
    // Scrolls after the unlock, once the widget matches the model again.
    bar->SetButtonVisible(index);
}
