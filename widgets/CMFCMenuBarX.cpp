/*
 * Builds a menu bar whose top right corner can hold an editable combo box, and turns typed or
 * chosen text into a command signal. The combo emits its id with the text, and the bar passes that
 * on as its own signal. The bar keeps the combo's settings itself, so both enabling the combo and
 * rebuilding the entries can create it through the same install step. A rebuild ends by notifying
 * the top-level window.
 */
#include "widgets/CMFCMenuBarX.h"

#include "platform/NamedMessages.h"
#include "widgets/CXEditPrompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

CHelpComboBoxButtonX::CHelpComboBoxButtonX(int commandId, int width, const QString& prompt, QWidget* parent)
    : QComboBox(parent), m_nID(commandId), m_nWidth(width), m_strPrompt(prompt)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Like a toolbar control: reached by a click, never the window's first focus.
    setFocusPolicy(Qt::ClickFocus);
    auto* edit = new CXEditPrompt(this);
    setLineEdit(edit);
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        const QString typed = PromptEdit()->GetWindowText();
        // Typed "  open " is sent as "open", and blanks alone send nothing; an item's text below
        // goes out untrimmed.
        const QString text = typed.trimmed();
        if (!text.isEmpty())
            emit commandTriggered(m_nID, text);
    });
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString text = itemText(index);
        if (!text.isEmpty())
            emit commandTriggered(m_nID, text);
    });
    // Must come after setLineEdit, because the prompt is set on the edit that PromptEdit finds.
    ApplySettings();
}

CXEditPrompt* CHelpComboBoxButtonX::PromptEdit() const
{
    return qobject_cast<CXEditPrompt*>(lineEdit());
}

void CHelpComboBoxButtonX::ApplySettings()
{
    setObjectName(QString::number(m_nID));
    if (m_nWidth > 0)
        setFixedWidth(m_nWidth);
    if (CXEditPrompt* edit = PromptEdit())
        edit->SetPromptText(m_strPrompt);
}

QSize CHelpComboBoxButtonX::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    if (m_nWidth > 0)
        size.setWidth(m_nWidth);
    return size;
}

QSize CHelpComboBoxButtonX::minimumSizeHint() const
{
    QSize size = QComboBox::minimumSizeHint();
    if (m_nWidth > 0)
        size.setWidth(m_nWidth);
    return size;
}

void CHelpComboBoxButtonX::CopyFrom(const CHelpComboBoxButtonX& other)
{
    // Without this, clear() would empty the very items about to be copied.
    if (&other == this)
        return;
    m_nID = other.m_nID;
    m_nWidth = other.m_nWidth;
    m_strPrompt = other.m_strPrompt;
    clear();
    for (int i = 0; i < other.count(); ++i)
        addItem(other.itemText(i), other.itemData(i));
    ApplySettings();
}

CMFCMenuBarX::CMFCMenuBarX(QWidget* parent) : QMenuBar(parent)
{
    // Never the desktop's global menu: the combo box lives in the bar.
    setNativeMenuBar(false);
}

void CMFCMenuBarX::InstallCombo(CHelpComboBoxButtonX* combo)
{
    m_helpCombo = combo;
    connect(combo, &CHelpComboBoxButtonX::commandTriggered, this, &CMFCMenuBarX::helpComboCommand);
    setCornerWidget(combo, Qt::TopRightCorner);
    combo->show();
}

void CMFCMenuBarX::RemoveCombo()
{
    if (!m_helpCombo)
        return;
    // Detach first, then forget the pointer, so a new combo can be installed at once. deleteLater
    // keeps the old object alive until control returns to the event loop, in case one of its own
    // signals led here.
    setCornerWidget(nullptr, Qt::TopRightCorner);
    CHelpComboBoxButtonX* old = m_helpCombo;
    m_helpCombo = nullptr;
    old->hide();
    old->deleteLater();
}

void CMFCMenuBarX::EnableHelpCombobox(int commandId, const QString& prompt, int width)
{
    m_nHelpComboId = commandId;
    m_strHelpComboPrompt = prompt;
    m_nHelpComboWidth = width;
    if (commandId != 0) {
        if (m_helpCombo) {
            // In place: the combo keeps its position, its items go.
            const CHelpComboBoxButtonX settings(commandId, width, prompt);
            // The combo object stays the same, so the connection from InstallCombo still holds and
            // is not made twice; its handlers read m_nID when they fire and so send the new id.
            m_helpCombo->CopyFrom(settings);
        } else {
            InstallCombo(new CHelpComboBoxButtonX(commandId, width, prompt, this));
        }
    } else {
        RemoveCombo();
    }
    adjustSize();
    updateGeometry();
    update();
}

void CMFCMenuBarX::CreateFromMenu(QMenu* menu, bool isDefaultMenu, bool force)
{
    Q_UNUSED(isDefaultMenu);
    Q_UNUSED(force);
    // Only the entries are rebuilt; the combo box stays the bar's corner widget.
    clear();
    if (menu) {
        // The actions are shared with the menu, not copied, and the bar does not take ownership of
        // them.
        for (QAction* action : menu->actions())
            addAction(action);
    }
    // Covers a combo destroyed elsewhere: the QPointer is then null while the stored id is still
    // set.
    if (m_nHelpComboId != 0 && !m_helpCombo)
        InstallCombo(new CHelpComboBoxButtonX(m_nHelpComboId, m_nHelpComboWidth, m_strHelpComboPrompt, this));

    QWidget* frame = parentWidget() ? parentWidget()->window() : nullptr;
    if (frame) {
        static const int resetMessage = platform::RegisterNamedMessage(QStringLiteral("TOOLBAR_RESETTOOLBAR"));
        // sendEvent is synchronous, so the event can live on the stack and the window has handled
        // it before this method returns. A bar without a parent sends nothing.
        platform::CNamedMessageEvent event(resetMessage, std::uintptr_t(m_nBarId), 0);
        QCoreApplication::sendEvent(frame, &event);
    }
}
