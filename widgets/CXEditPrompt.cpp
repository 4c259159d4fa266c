#include "widgets/CXEditPrompt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

// The prompt is Qt's placeholder text: drawn in the placeholder colour while the text is empty
// (focused or not) and never part of the text. The placeholder is set only while the prompt
// state is on, so an emptied edit stays blank until it loses the focus.

CXEditPrompt::CXEditPrompt(QWidget* parent)
    : QLineEdit(parent),
      m_strPromptText(QStringLiteral("<Enter text here>")),
      m_crPromptColor(0x77, 0x79, 0x76)
{
    ApplyPromptLook();
    // Text set by any route (setText, insert, undo) ends the prompt like SetWindowText does.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_bPromptShown && !text.isEmpty()) {
            m_bPromptShown = false;
            ApplyPromptLook();
        }
    });
}

void CXEditPrompt::SetPromptText(const QString& text)
{
    m_strPromptText = text;
    if (text.isEmpty())
        m_bPromptShown = false;
    ApplyPromptLook();
}

void CXEditPrompt::SetPromptColor(const QColor& color)
{
    m_crPromptColor = color;
    ApplyPromptLook();
}

void CXEditPrompt::SetWindowText(const QString& text)
{
    if (m_bPromptShown) {
        if (text.isEmpty() || text == m_strPromptText)
            return;
        m_bPromptShown = false;
        ApplyPromptLook();
    }
    setText(text);
}

QString CXEditPrompt::GetWindowText() const
{
    return m_bPromptShown ? QString() : text();
}

int CXEditPrompt::GetWindowTextLength() const
{
    return m_bPromptShown ? 0 : int(text().size());
}

void CXEditPrompt::keyPressEvent(QKeyEvent* event)
{
    // Alt combinations are the window's keys (menus, browse), not typing.
    if (!(event->modifiers() & Qt::AltModifier))
        HidePrompt();
    QLineEdit::keyPressEvent(event);
}

void CXEditPrompt::mousePressEvent(QMouseEvent* event)
{
    HidePrompt();
    QLineEdit::mousePressEvent(event);
}

void CXEditPrompt::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_bPromptShown && text().isEmpty())
        ShowPrompt();
}

void CXEditPrompt::HidePrompt()
{
    if (!m_bPromptShown)
        return;
    m_bPromptShown = false;
    if (!text().isEmpty())
        clear();
    ApplyPromptLook();
}

void CXEditPrompt::ShowPrompt()
{
    // An empty prompt was turned off for good.
    if (m_strPromptText.isEmpty())
        return;
    m_bPromptShown = true;
    ApplyPromptLook();
    update();
}

void CXEditPrompt::ApplyPromptLook()
{
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, m_crPromptColor);
    setPalette(pal);
    setPlaceholderText(m_bPromptShown ? m_strPromptText : QString());
}
