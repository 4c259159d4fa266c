#include "app/CGuiAppServices.h"

#include "platform/NamedMessages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

using namespace platform;

CGuiAppServices::CGuiAppServices()
    : m_profile(CProfileStore::DefaultPath())
{
}

CGuiAppServices::~CGuiAppServices()
{
    m_tempFiles.DeleteAll();
}

QString CGuiAppServices::DisplayName() const
{
    return QStringLiteral("Quillon");
}

QString CGuiAppServices::ProgramName() const
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QStringLiteral("quillon") : QFileInfo(path).completeBaseName();
}

void CGuiAppServices::PostToMainThread(int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    CMainThreadMessages::Instance().Post(message, wParam, lParam);
}

TaskDialogAnswer CGuiAppServices::TaskDialog(const TaskDialogParams& params)
{
    QWidget* owner = params.owner ? static_cast<QWidget*>(params.owner) : m_mainWindow;
    QMessageBox box(owner);
    box.setWindowTitle(params.title.isEmpty() ? DisplayName() : params.title);
    if (!params.mainInstruction.isEmpty()) {
        box.setText(params.mainInstruction);
        box.setInformativeText(params.content);
    } else {
        box.setText(params.content);
    }
    if (!params.expandedText.isEmpty())
        box.setDetailedText(params.expandedText);

    switch (params.icon) {
    case TD_WARNING_ICON: box.setIcon(QMessageBox::Warning); break;
    case TD_ERROR_ICON: box.setIcon(QMessageBox::Critical); break;
    case TD_INFORMATION_ICON: box.setIcon(QMessageBox::Information); break;
    case TD_QUESTION_ICON: box.setIcon(QMessageBox::Question); break;
    default: break;
    }

    // Further buttons first, then the common ones, each remembering its result id.
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const TaskDialogButton& b : params.buttons)
        ids.emplace_back(box.addButton(b.text, QMessageBox::AcceptRole), b.id);
    struct Common { int flag; QMessageBox::StandardButton button; int id; const char16_t* text; };
    static const Common common[] = {
        {TDCBF_OK_BUTTON, QMessageBox::Ok, IDOK, u"OK"},
        {TDCBF_YES_BUTTON, QMessageBox::Yes, IDYES, u"Igen"},
        {TDCBF_NO_BUTTON, QMessageBox::No, IDNO, u"Nem"},
        {TDCBF_CANCEL_BUTTON, QMessageBox::Cancel, IDCANCEL, u"Mégse"},
        {TDCBF_RETRY_BUTTON, QMessageBox::Retry, IDRETRY, u"Újra"},
        {TDCBF_CLOSE_BUTTON, QMessageBox::Close, IDCLOSE, u"Bezárás"},
    };
    for (const Common& c : common) {
        if (params.commonButtons & c.flag) {
            QAbstractButton* b = box.addButton(c.button);
            b->setText(QString::fromUtf16(c.text));
            ids.emplace_back(b, c.id);
        }
    }
    if (ids.empty()) {
        QAbstractButton* b = box.addButton(QMessageBox::Ok);
        ids.emplace_back(b, IDOK);
    }

    QCheckBox* check = nullptr;
    if (!params.verificationText.isEmpty()) {
        check = new QCheckBox(params.verificationText, &box);
        check->setChecked(params.verificationChecked);
        box.setCheckBox(check);
    }

    box.exec();

    TaskDialogAnswer answer;
    answer.button = IDCANCEL;
    for (const auto& [button, id] : ids)
        if (box.clickedButton() == button)
            answer.button = id;
    answer.verificationChecked = check ? check->isChecked() : false;
    return answer;
}
