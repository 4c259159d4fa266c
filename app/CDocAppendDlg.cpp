/*
 * Lets the user gather files into an ordered list and hands their paths over when the dialog is
 * accepted. The constructor builds the controls and the menu, whose actions call OnBrowse with
 * their command ids. OnBrowse turns the id into a folder kind, gets paths from ChooseFiles and
 * appends them as list rows. The list box holds the working state until OnOK copies its rows into
 * m_result.
 */
#include "app/CDocAppendDlg.h"

#include "app/CKvrEditorApp.h"
#include "app/ProgramIcon.h"
#include "app/CCommandLine.h"
#include "app/MainFrameFolders.h"
#include "platform/Format.h"
#include "widgets/CVSListBox.h"
#include "widgets/ProgramFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

CDocAppendDlg::CDocAppendDlg(const QString& targetTitle, QWidget* parent) : CBaseDialogEx(352, parent)
{
    setObjectName(QStringLiteral("352"));
    setWindowTitle(QStringLiteral("Dokumentumok összefűzése"));
    setWindowIcon(ProgramIcon());
    setSizeGripEnabled(true);

    m_heading = new QLabel(platform::FormatW(u"Dokumentumok hozzáfűzése a(z) '%s' dokumentumhoz", targetTitle), this);
    m_heading->setObjectName(QStringLiteral("11165"));
    m_list = new CVSListBox(this);
    m_list->setObjectName(QStringLiteral("11166"));
    m_list->SetNames(QStringLiteral("11166"));
    // Delete, up and down; new rows come only from "Tallózás".
    m_list->SetStandardButtons(CVSListBox::BtnDelete | CVSListBox::BtnUp | CVSListBox::BtnDown);
    m_list->SetCaption(QStringLiteral("&Dokumentumok:"));

    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("11162"));
    m_browse->setText(QStringLiteral("&Tallózás"));
    m_browse->setPopupMode(QToolButton::InstantPopup);
    m_browse->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(m_browse);
    menu->setObjectName(QStringLiteral("353"));
    // Each id serves twice: as the action's object name and as the command OnBrowse receives, so
    // both stay in step.
    const struct
    {
        int id;
        const char16_t* text;
    } items[] = {{33169, u"&Saját dokumentumok"}, {33168, u"&Közös dokumentumok"}, {33170, u"Tetszőleges &könyvtár"}};
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromUtf16(item.text));
        action->setObjectName(QString::number(item.id));
        // Captured by value because the action fires long after this loop and the local table are
        // gone.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnBrowse(id); });
    }
    m_browse->setMenu(menu);

    m_ok = new QPushButton(QStringLiteral("Összef&űzés"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Ki&lép"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    connect(m_ok, &QPushButton::clicked, this, &CDocAppendDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The first layout; the anchors keep it as the dialog is resized.
    const int margin = 8;
    // Must come before the geometry below, which is computed from width() and height().
    resize(DialogUnitsX(300), DialogUnitsY(200));
    // Both buttons share one size, the larger hint in each direction, and are at least 90 wide.
    const QSize button = m_ok->sizeHint().expandedTo(m_cancel->sizeHint()).expandedTo(QSize(90, 0));
    m_heading->setGeometry(margin, margin, width() - 2 * margin, m_heading->sizeHint().height());
    const int bottom = height() - margin - button.height();
    m_cancel->setGeometry(width() - margin - button.width(), bottom, button.width(), button.height());
    // Placed leftwards from the cancel button with a gap of 6: at width 600 and button width 90,
    // cancel starts at 502 and this one at 406.
    m_ok->setGeometry(m_cancel->x() - 6 - button.width(), bottom, button.width(), button.height());
    m_browse->setGeometry(margin, bottom, std::max(button.width(), m_browse->sizeHint().width()), button.height());
    const int listTop = m_heading->geometry().bottom() + 6;
    m_list->setGeometry(margin, listTop, width() - 2 * margin, bottom - 8 - listTop);
    m_anchors.SetParent(this);
    m_anchors.AddControl(m_heading, 7);
    m_anchors.AddControl(m_list, 15);
    m_anchors.AddControl(m_browse, 10);
    m_anchors.AddControl(m_ok, 12);
    m_anchors.AddControl(m_cancel, 12);
}

void CDocAppendDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    if (m_anchors.Resize(false))
        update();
}

QStringList CDocAppendDlg::ChooseFiles(int kind, const QString& folder)
{
    // An installed chooser replaces the file dialog entirely, so no window opens here.
    if (m_chooser)
        return m_chooser(kind, folder);
    QFileDialog dialog(this, QStringLiteral("Hozzáfűzés"));
    PrepareProgramFileDialog(dialog, EProgramFileDialog::Open, folder);
    // Set after PrepareProgramFileDialog so that these settings win over what it may have set.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QString app = CKvrEditorApp::Instance() ? CKvrEditorApp::Instance()->AppTitle() : QStringLiteral("Quillon");
    dialog.setNameFilters({platform::FormatW(u"%s Fájlok (*.vyx)", app), QStringLiteral("Minden Fájl (*)")});
    dialog.setDefaultSuffix(QStringLiteral("vyx"));
    // Cancelling gives an empty list, so OnBrowse adds no row.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void CDocAppendDlg::OnBrowse(int command)
{
    // Any command other than 33169 and 33168 counts as the system kind, 33170 included.
    const int kind = command == 33169 ? eDocOriginPrivate : command == 33168 ? eDocOriginCommon : eDocOriginSystem;
    QString folder;
    // The folder goes in empty, and what the call leaves in it is where the choice starts.
    MainFrameGetOpenFileFolder(kind, folder);
    // Every chosen file that exists, in the dialog's order; the folder is not remembered.
    for (const QString& path : ChooseFiles(kind, folder))
        if (QFileInfo(path).isFile())
            m_list->AddItem(path);
}

// Clearing first keeps a repeated call from doubling the paths. An empty list is accepted too and
// gives an empty m_result; cancelling never gets here, so m_result then stays as it was.
void CDocAppendDlg::OnOK()
{
    m_result.clear();
    for (int i = 0; i < m_list->GetCount(); ++i)
        m_result << m_list->GetItemText(i);
    accept();
}
