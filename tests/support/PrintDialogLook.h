#pragma once

// How a print dialog reads to its user: its Alt letters before and after its options part is
// opened, and the texts it shows.

#include "tests/support/DialogLook.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTest>

namespace testsupport {

struct CPrintDialogLook
{
    bool shown = false;
    QString closedProblems; // MnemonicProblems with the options part closed
    QString openProblems;   // and once the user opened it
    QStringList texts;      // every caption, title, tab and tool tip, "&" marks left in
};

// Reads the print dialog as its user meets it: the letters as it shows, then its options part
// opened by its button, the letters and texts again. With QUILLON_SHOTS set, saves shot.png
// and shot-options.png there (shot empty: none). The dialog stays open.
inline CPrintDialogLook ReadPrintDialog(QPrintDialog& dialog, const QString& shot = {})
{
    CPrintDialogLook look;
    look.shown = dialog.isVisible();
    look.closedProblems = MnemonicProblems(dialog);
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().contains(u'>'))
            QTest::mouseClick(button, Qt::LeftButton);
    look.openProblems = MnemonicProblems(dialog);
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            look.texts << button->text();
        if (auto* label = qobject_cast<QLabel*>(widget))
            look.texts << label->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            look.texts << group->title();
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                look.texts << tabs->tabText(i);
        look.texts << widget->toolTip();
    }
    if (const QString shots = qEnvironmentVariable("QUILLON_SHOTS"); !shots.isEmpty() && !shot.isEmpty()) {
        dialog.grab().save(shots + u'/' + shot + QStringLiteral(".png"));
        if (auto* tabs = dialog.findChild<QTabWidget*>(); tabs && tabs->count() > 1) {
            tabs->setCurrentIndex(1);
            dialog.grab().save(shots + u'/' + shot + QStringLiteral("-options.png"));
        }
    }
    return look;
}

} // namespace testsupport
