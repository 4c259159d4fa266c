/*
 * Gathers the settings of a message box, runs the dialog with them and hands its notifications to
 * virtual handlers. The setters only write into the configuration, so they take effect at the next
 * DoModal. DoModal finds an owner, installs a callback bound to this object, runs a local dialog
 * and keeps the results if it succeeded. While the dialog runs, its notifications come back
 * through TaskDialogCallback, which also keeps the pointer behind Dialog() current.
 */
#include "widgets/CXTaskDialogMFCClient.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMainWindow>
#include <QWidget>

CXTaskDialogMFCClient::CXTaskDialogMFCClient(QWidget* parent)
    : m_parent(parent)
{
    m_config.parent = parent;
}

CXTaskDialogMFCClient::~CXTaskDialogMFCClient() = default;

void CXTaskDialogMFCClient::SetWindowTitle(const QString& text)
{
    m_config.windowTitle = text;
}

void CXTaskDialogMFCClient::SetMainInstruction(const QString& text, unsigned promptId)
{
    m_config.mainInstruction = text;
    m_promptId = promptId;
}

void CXTaskDialogMFCClient::SetContent(const QString& text)
{
    m_config.content = text;
}

void CXTaskDialogMFCClient::SetMainIcon(int iconId)
{
    m_config.flags &= ~TDF_USE_HICON_MAIN;
    // The mask turns small negative values into the stock icon numbers: -1 becomes 0xFFFF
    // (warning), -2 becomes 0xFFFE (error).
    m_config.mainIcon = iconId & 0xFFFF;
}

void CXTaskDialogMFCClient::SetCommonButtons(int flags)
{
    m_config.commonButtons = flags;
}

void CXTaskDialogMFCClient::SetButtons(const std::vector<TaskDialogButtonDef>& buttons, int defaultId)
{
    m_config.buttons = buttons;
    if (defaultId != 0)
        m_config.defaultButton = defaultId;
}

void CXTaskDialogMFCClient::SetDefaultButton(int id)
{
    m_config.defaultButton = id;
}

void CXTaskDialogMFCClient::SetVerificationText(int resourceId)
{
    m_config.verificationText = CXTaskDialog::LoadString(resourceId & 0xFFFF);
}

void CXTaskDialogMFCClient::SetVerificationText(const QString& text)
{
    m_config.verificationText = text;
}

void CXTaskDialogMFCClient::SetWidth(int width)
{
    m_config.width = width;
}

void CXTaskDialogMFCClient::ModifyFlags(int remove, int add)
{
    // Removal comes first, so a flag given in both arguments ends up set.
    m_config.flags = (m_config.flags & ~remove) | add;
}

HRESULT CXTaskDialogMFCClient::DoModal()
{
    // The owner: the top-level window of the given parent, else the active modal dialog or
    // the active window, so that the box stays above what the user works with; when the
    // program is not active, its main window (the first visible top-level QMainWindow).
    QWidget* owner = m_parent ? m_parent->window() : nullptr;
    if (!owner)
        owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (!owner) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
                owner = w;
                break;
            }
        }
    }
    // The owner found is stored in the configuration, where OnHelp looks for it; m_parent stays as
    // given, so the next run searches afresh.
    m_config.parent = owner;
    m_config.callback = [this](CXTaskDialog& dialog, int code, std::uintptr_t wParam, const QString& link) {
        return TaskDialogCallback(dialog, code, wParam, link);
    };

    // Results go to locals first, so a failed run leaves the members as they were.
    int button = m_selectedButton;
    int radio = -1;
    bool checked = false;
    HRESULT hr = S_OK;
    {
        // A new dialog for each run, because one object serves one DoModal call.
        CXTaskDialog dialog;
        hr = dialog.DoModal(m_config, &button, &radio, &checked);
    }
    // Covers a run that ended without TDN_DESTROYED.
    m_dialog = nullptr;
    m_config.callback = nullptr;
    if (SUCCEEDED(hr)) {
        m_selectedButton = button;
        m_selectedRadioButton = radio;
        m_verificationChecked = checked;
    }
    return hr;
}

// Only the button and timer handlers influence the dialog through the return value; the other
// notifications return 0, and the result of OnHelp is not passed on.
int CXTaskDialogMFCClient::TaskDialogCallback(CXTaskDialog& dialog, int code, std::uintptr_t wParam,
                                              const QString& link)
{
    switch (code) {
    case TDN_DIALOG_CONSTRUCTED:
        // Set before the handler runs, and cleared below only after OnDestroyed, so both handlers
        // can use Dialog().
        m_dialog = &dialog;
        OnDialogConstructed();
        break;
    case TDN_CREATED: OnCreated(); break;
    case TDN_BUTTON_CLICKED: return OnButtonClicked(int(wParam)) ? 1 : 0;
    case TDN_RADIO_BUTTON_CLICKED: OnRadioButtonClicked(int(wParam)); break;
    case TDN_HYPERLINK_CLICKED: OnHyperlinkClicked(link); break;
    case TDN_TIMER: return OnTimer(unsigned(wParam)) ? 1 : 0;
    case TDN_VERIFICATION_CLICKED: OnVerificationClicked(wParam != 0); break;
    case TDN_EXPANDO_BUTTON_CLICKED: OnExpandoButtonClicked(wParam != 0); break;
    case TDN_HELP: OnHelp(); break;
    case TDN_NAVIGATED: OnNavigated(); break;
    case TDN_DESTROYED:
        OnDestroyed();
        m_dialog = nullptr;
        break;
    default: break;
    }
    return 0;
}

bool CXTaskDialogMFCClient::OnButtonClicked(int)
{
    return false;
}

void CXTaskDialogMFCClient::OnRadioButtonClicked(int) {}
void CXTaskDialogMFCClient::OnHyperlinkClicked(const QString&) {}
void CXTaskDialogMFCClient::OnExpandoButtonClicked(bool) {}
void CXTaskDialogMFCClient::OnVerificationClicked(bool) {}

bool CXTaskDialogMFCClient::OnHelp()
{
    if (!m_config.parent)
        return false;
    // The local position is left at (0,0); a receiver has to use the global one. sendEvent
    // delivers at once, so the event can live on the stack.
    QHelpEvent help(QEvent::WhatsThis, QPoint(), QCursor::pos());
    return QCoreApplication::sendEvent(m_config.parent, &help);
}

bool CXTaskDialogMFCClient::OnTimer(unsigned)
{
    return false;
}
