#pragma once

// A single-line edit that shows a grey prompt ("<Enter text here>" unless set) while it is
// empty. The prompt is drawn, never stored: while it shows, the edit's own text is empty, so
// every read (text(), GetWindowText, GetWindowTextLength) gives "" or 0.

#include <QColor>
#include <QLineEdit>

class CXEditPrompt : public QLineEdit
{
    Q_OBJECT
public:
    // Starts with the prompt shown, in RGB(0x77, 0x79, 0x76).
    explicit CXEditPrompt(QWidget* parent = nullptr);

    // Stores a new prompt; an empty prompt turns the prompt off for good. While the prompt
    // shows, the new one is seen at once.
    void SetPromptText(const QString& text);
    QString GetPromptText() const { return m_strPromptText; }
    void SetPromptColor(const QColor& color);
    QColor GetPromptColor() const { return m_crPromptColor; }
    // True while the prompt stands in for an empty text.
    bool IsPromptShown() const { return m_bPromptShown; }

    // While the prompt shows an empty text or one equal to the prompt changes nothing; any
    // other text turns the prompt off and is set.
    void SetWindowText(const QString& text);
    // "" while the prompt shows, else the text.
    QString GetWindowText() const;
    // 0 while the prompt shows, else the text's length in UTF-16 units.
    int GetWindowTextLength() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Turns the prompt off and leaves the text empty (a key or click is about to act on it).
    void HidePrompt();

private:
    void ShowPrompt();
    void ApplyPromptLook();

    bool m_bPromptShown = true;
    QString m_strPromptText;
    QColor m_crPromptColor;
};
