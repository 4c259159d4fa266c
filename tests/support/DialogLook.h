#pragma once

// How a dialog reads to its user: the shown buttons and check boxes each have an Alt-key letter
// ("&") of their own, and no two controls cover each other.

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QSizeGrip>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <vector>

namespace testsupport {

// The widgets the Tab key visits, in order, starting at the first one (hidden, disabled and
// unfocusable widgets are passed over).
inline std::vector<QWidget*> TabChain(QWidget& dialog, QWidget* first)
{
    std::vector<QWidget*> chain;
    QWidget* w = first;
    do {
        if (w->isVisibleTo(&dialog) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != first);
    return chain;
}

// The letter after the single "&" of a caption (lower case), a null character when none.
inline QChar MnemonicOf(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i; // "&&" is a literal ampersand
    }
    return QChar();
}

// The problems of the shown, captioned push buttons, check boxes and radio buttons under the
// widget (tool bars' buttons aside) and of its labels that lead to a field, one a line: a caption without an Alt-key letter, and letters
// used twice. Captions in `exempt` (e.g. "OK") are skipped. Empty when all is well.
inline QString MnemonicProblems(const QWidget& root, const QStringList& exempt = {})
{
    const auto onToolBar = [&root](const QWidget* w) {
        for (; w && w != &root; w = w->parentWidget())
            if (qobject_cast<const QToolBar*>(w))
                return true;
        return false;
    };
    QStringList problems;
    QMap<QChar, QString> used;
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        const QString text = button->text();
        if (text.isEmpty() || !button->isVisibleTo(&root) || exempt.contains(text) ||
            qobject_cast<QToolButton*>(button) || onToolBar(button))
            continue;
        const QChar letter = MnemonicOf(text);
        if (letter.isNull())
            problems << QStringLiteral("no Alt-key letter: ") + text;
        else if (used.contains(letter))
            problems << QStringLiteral("letter '%1' twice: %2, %3").arg(letter).arg(used[letter], text);
        else
            used.insert(letter, text);
    }
    // Labels that lead to a field take part with their letters too.
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->buddy() || !label->isVisibleTo(&root))
            continue;
        const QChar letter = MnemonicOf(label->text());
        if (letter.isNull())
            problems << QStringLiteral("no Alt-key letter: ") + label->text();
        else if (used.contains(letter))
            problems << QStringLiteral("letter '%1' twice: %2, %3").arg(letter).arg(used[letter], label->text());
        else
            used.insert(letter, label->text());
    }
    return problems.join(u'\n');
}

// The shown child widgets placed directly on the widget that cover one another, one pair a line
// (the size grip aside). Empty when none do.
inline QString OverlapProblems(const QWidget& root)
{
    QList<QWidget*> shown;
    for (QWidget* child : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(&root) && !child->isWindow() && !qobject_cast<QSizeGrip*>(child))
            shown << child;
    const auto name = [](const QWidget* w) {
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        return button && !button->text().isEmpty() ? button->text() : w->objectName();
    };
    QStringList problems;
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                problems << name(shown[i]) + QStringLiteral(" covers ") + name(shown[j]);
    return problems.join(u'\n');
}

} // namespace testsupport
