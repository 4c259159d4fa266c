#include "app/CKvrFileDialog.h"

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "core/Trace.h"
#include "app/CCommandLine.h"
#include "app/MainFrameFolders.h"
#include "document/DocSaving.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "widgets/CMFCEditBrowseCtrlX.h"
#include "widgets/CMetaPropSheet.h"
#include "widgets/ProgramFileDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

CKvrFileDialog::SheetFactory& KvrFileDialogSheetFactory()
{
    static CKvrFileDialog::SheetFactory factory;
    return factory;
}

// The metadata sheet as the file dialog's sheet.
class CKvrFileDialogMetaSheet : public IKvrFileDialogSheet
{
public:
    CKvrFileDialogMetaSheet() : m_sheet(new CMetaPropSheet) {}
    ~CKvrFileDialogMetaSheet() override
    {
        // The dialog owns the sheet once it is attached; before that it is ours.
        if (m_sheet && !m_sheet->parent())
            delete m_sheet.data();
    }
    QWidget* Widget() override { return m_sheet; }
    void Attach(QWidget* dialog) override { m_sheet->Create(dialog); }
    bool ReadFromDocument(const QString& path) override
    {
        m_sheet->ReadFromDocument(path);
        return !m_sheet->ReadFailed();
    }
    void Clear() override { m_sheet->ClearDocument(); }
    bool WriteToDocument(const QString& path) override { return m_sheet->WriteToDocument(path); }
    void SetApplyCallback(std::function<void()> apply) override
    {
        QObject::connect(m_sheet, &CMetaPropSheet::ownerCommand, m_sheet, [apply](int id) {
            if (id == CMetaPropSheet::IDC_APPLY && apply)
                apply();
        });
    }

private:
    QPointer<CMetaPropSheet> m_sheet;
};

std::unique_ptr<IKvrFileDialogSheet> MakeKvrFileDialogSheet()
{
    if (KvrFileDialogSheetFactory())
        return KvrFileDialogSheetFactory()();
    try {
        return std::make_unique<CKvrFileDialogMetaSheet>();
    } catch (const sql::Exception& e) {
        TracePrint(u"CKvrFileDialog: no metadata sheet: %s", e.message());
        return nullptr;
    }
}

// The root folder of a document folder kind; empty for any other kind.
QString KvrFileDialogRoot(int kind)
{
    if (kind == eDocOriginCommon)
        return theConfig.m_strCommonDocumentsDir;
    if (kind == eDocOriginPrivate)
        return theConfig.m_strUserDocumentsDir;
    return {};
}

platform::TaskDialogAnswer KvrFileDialogAsk(const platform::TaskDialogParams& params)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return {platform::IDCANCEL, false};
    return services->TaskDialog(params);
}

} // namespace

CKvrFileDialog::CKvrFileDialog(bool openFileDialog, const QString& defaultExt, const QString& fileName,
                               const QString& filter, QWidget* parent)
    : QFileDialog(parent), m_bOpen(openFileDialog)
{
    setObjectName(QStringLiteral("KvrFileDialog"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    PrepareProgramFileDialog(*this, openFileDialog ? EProgramFileDialog::Open : EProgramFileDialog::Save, fileName);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (openFileDialog)
        setFileMode(QFileDialog::ExistingFile);
    setDefaultSuffix(defaultExt);
    const QString qtFilter = BrowseFilterToQt(filter);
    if (!qtFilter.isEmpty())
        setNameFilters(qtFilter.split(QStringLiteral(";;")));
    connect(this, &QFileDialog::currentChanged, this, &CKvrFileDialog::OnFileNameChange);
    // A name typed into the name field: the sheet no longer shows the named file, so it is
    // emptied while the user types; Return reads the typed file as a click on it does.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!m_bOpen || m_currentPath.isEmpty())
                return;
            if (!text.isEmpty() && QFileInfo(directory(), text).absoluteFilePath() == m_currentPath)
                return;
            ClearSheet();
        });
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
            const QString text = edit->text().trimmed();
            if (!m_bOpen || text.isEmpty())
                return;
            const QFileInfo typed(directory(), text);
            if (typed.isFile() && typed.absoluteFilePath() != m_currentPath)
                OnFileNameChange(typed.absoluteFilePath());
        });
    }
}

void CKvrFileDialog::ClearSheet()
{
    m_currentPath.clear();
    if (m_sheet) {
        m_sheet->Clear();
        if (QWidget* widget = m_sheet->Widget())
            widget->setEnabled(false);
    }
}

CKvrFileDialog::~CKvrFileDialog() = default;

void CKvrFileDialog::SetSheetFactory(SheetFactory factory)
{
    KvrFileDialogSheetFactory() = std::move(factory);
}

void CKvrFileDialog::showEvent(QShowEvent* event)
{
    OnInitDone();
    QFileDialog::showEvent(event);
}

void CKvrFileDialog::OnInitDone()
{
    if (m_initDone)
        return;
    m_initDone = true;
    m_sheet = MakeKvrFileDialogSheet();
    if (m_sheet && m_sheet->Widget()) {
        QWidget* sheet = m_sheet->Widget();
        m_sheet->Attach(this);
        sheet->setObjectName(QStringLiteral("MetaPropSheet"));
        QPointer<CKvrFileDialog> self(this);
        m_sheet->SetApplyCallback([self] {
            if (self)
                self->OnApplyMetaData();
        });
        // The sheet at the right of the file list, at the top, across every row of the dialog's
        // own layout; the dialog grows by the sheet's width and 10 pixels.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            const int rows = std::max(1, grid->rowCount());
            grid->addWidget(sheet, 0, grid->columnCount(), rows, 1, Qt::AlignTop);
        }
        // Wide enough for the names and their values side by side.
        sheet->setMinimumWidth(std::max(sheet->sizeHint().width(), 380));
        sheet->show();
        resize(width() + sheet->minimumWidth() + 10, height());
        // Nothing to edit until a file is read: what is typed there goes into no file.
        sheet->setEnabled(false);
    }
    if (m_bMetaDataMode) {
        if (auto* box = findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) {
                const auto role = box->buttonRole(button);
                if (role == QDialogButtonBox::AcceptRole)
                    button->hide();
                else if (role == QDialogButtonBox::RejectRole)
                    button->setText(QStringLiteral("Kilépés"));
            }
        }
    }
}

void CKvrFileDialog::OnFileNameChange(const QString& path)
{
    if (!m_bOpen)
        return;
    // 1. Nothing for an empty selection or a folder.
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir())
        return;
    // 2. Outside the chosen document folder: ask, unless told not to for this dialog.
    const QString root = KvrFileDialogRoot(m_nFolderKind);
    if (!root.isEmpty() && !MainFrameIsPathInFolder(directory().absolutePath(), root) && !m_bDontShowFolderWarning) {
        platform::TaskDialogParams params;
        params.owner = this;
        params.mainInstruction = platform::FormatW(u"A kiválasztott dokumentum nincs a\n'%s' könyvtárában!",
                                                   GetDocumentFolderCaption(m_nFolderKind));
        params.content = QStringLiteral("Folytatja a beolvasást?");
        params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        params.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
        const platform::TaskDialogAnswer answer = KvrFileDialogAsk(params);
        if (answer.verificationChecked)
            m_bDontShowFolderWarning = true;
        if (answer.button == platform::IDNO) {
            // The sheet no longer shows the selected file: it is emptied and disabled, so that
            // neither its values nor an Apply reach another file than the one shown.
            ClearSheet();
            return;
        }
    }
    // 3. Only form and block documents carry metadata.
    int kind = 0;
    if (!LookupDocExt(info.suffix().toLower(), kind) || (kind != eDocExtVyx && kind != eDocExtSzerzodesminta)) {
        platform::TaskDialogParams params;
        params.owner = this;
        params.mainInstruction = QStringLiteral("A kiválasztott dokumentum nem rendelkezik metaadatokkal!");
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        KvrFileDialogAsk(params);
    }
    // 4. The sheet reads the document's metadata in every case; a file it could not read (the
    // error shown) leaves it empty and disabled, with nothing for Apply.
    if (!m_sheet)
        return;
    if (!m_sheet->ReadFromDocument(info.absoluteFilePath())) {
        ClearSheet();
        return;
    }
    m_currentPath = info.absoluteFilePath();
    if (QWidget* widget = m_sheet->Widget())
        widget->setEnabled(true);
}

void CKvrFileDialog::OnApplyMetaData()
{
    // Only the file whose values the sheet shows is written (none after a file was not read),
    // whatever the selection is.
    if (m_sheet && !m_currentPath.isEmpty())
        m_sheet->WriteToDocument(m_currentPath);
}

void CKvrFileDialog::accept()
{
    // In metadata-only mode a chosen file never closes the dialog; a folder is still entered.
    if (m_bMetaDataMode) {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir())
            return;
    }
    QFileDialog::accept();
}

void CKvrFileDialog::RunMetaDataDialog(int kind, QWidget* parent)
{
    const QString app = CKvrEditorApp::Instance() ? CKvrEditorApp::Instance()->AppTitle() : QStringLiteral("Quillon");
    CKvrFileDialog dialog(true, QStringLiteral("vyx"), {},
                          platform::FormatW(u"%s Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||", app), parent);
    dialog.setWindowTitle(QStringLiteral("Metaadatok"));
    const QString root = KvrFileDialogRoot(kind);
    if (!root.isEmpty())
        dialog.setDirectory(root);
    dialog.m_bMetaDataMode = true;
    dialog.m_nFolderKind = kind;
    dialog.exec();
}
