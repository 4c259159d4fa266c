// Filling a company form from another document: a company form of either request kind, or a
// contract template of the same company form, through a filing XML written to a temporary file
// and read back like any filing XML; and merging several documents into one form.

#include "document/KvrEditorDocCbVb.h"

#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEdit.h"

#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/ContractTemplateSource.h"
#include "document/DocNodeRoot.h"
#include "document/FormDocShell.h"
#include "document/FormDocTypes.h"
#include "core/GeneralHelpers.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/DocExt.h"
#include "platform/Format.h"
#include "platform/HostLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const QString kTransferMismatch =
    QStringLiteral("A betöltendő fájlban lévő adatok nem felelnek meg a beolvasott dokumentum-sablonnak!");

int TransferBox(const QString& text, int buttons, int icon)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return platform::IDCANCEL;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.commonButtons = buttons;
    params.icon = icon;
    return services->TaskDialog(params).button;
}

void TransferError(const QString& text)
{
    TransferBox(text, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
}

// The source path the older document program chose; empty when it gave none.
QString TransferPathFromFenrow()
{
    platform::IHostLink* link = platform::HostLink();
    if (!link)
        return {};
    QString answer;
    const QString command = QStringLiteral("OpenDoc \"%1\"").arg(QString::fromUtf16(platform::kSharedBlockName));
    if (link->Exchange(QStringLiteral("OpenDoc"), command, answer) != platform::IHostLink::ExchangeResult::Ok)
        return {};
    QString path = answer.trimmed();
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    path.replace(u'\\', u'/');
    // Only an absolute path to an existing file counts.
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() ? path : QString();
}

// The default opening of a source form document: read without a window.
std::unique_ptr<CKvrEditorDoc> TransferOpenSource(const QString& path, bool companyForm, bool mergeSource)
{
    std::unique_ptr<CKvrEditorDoc> doc = companyForm ? std::make_unique<CKvrEditorDocCbVb>()
                                                     : std::make_unique<CKvrEditorDoc>();
    doc->m_bMergeSource = mergeSource;
    bool opened = false;
    try {
        opened = doc->OpenDocument(path, false);
    } catch (...) {
        opened = false;
    }
    return opened ? std::move(doc) : nullptr;
}

XMLNode* TransferBuild(CKvrEditorDoc& document, bool full)
{
    CKvrEditorDocCbVb::CompanyFormServices& services = CKvrEditorDocCbVb::Services();
    if (services.buildFilingXml)
        return services.buildFilingXml(document, full);
    return document.MakingXmlDocument(full);
}

std::unique_ptr<CKvrEditorDoc> TransferOpen(const QString& path, bool companyForm, bool mergeSource)
{
    CKvrEditorDocCbVb::CompanyFormServices& services = CKvrEditorDocCbVb::Services();
    return services.openFormSource ? services.openFormSource(path, companyForm, mergeSource)
                                   : TransferOpenSource(path, companyForm, mergeSource);
}

// The request element of the root (the root itself or its first child).
XMLNode* TransferRequest(XMLNode* root, int formDocType)
{
    if (!root)
        return nullptr;
    const QString& name = GetFormDocTypeName(formDocType);
    if (root->GetName() == name)
        return root;
    return KvrNodeFindChildElement(root, name);
}

} // namespace

bool CKvrEditorDocCbVb::CanDataTransfer() const
{
    return GetFirstPageWindow() && !m_bReadOnly && !g_bDesignerMode;
}

bool CKvrEditorDocCbVb::CanMergeDocuments() const
{
    return !m_bReadOnly;
}

QString CKvrEditorDocCbVb::MakeTempFileName(const QString& folder, const QString& extension, const QString& prefix,
                                            int number)
{
    if (folder.isEmpty())
        return {};
    // Each name is made exclusively, so a name another process took meanwhile is never reused;
    // random names are tried a bounded number of times.
    const int attempts = number == -1 ? 64 : 1;
    for (int i = 0; i < attempts; ++i) {
        const int value = number == -1 ? int(QRandomGenerator::global()->bounded(32768)) : number;
        const QString name = prefix + platform::FormatW(u"%04x.", value) + extension;
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return path;
        }
    }
    return {};
}

bool CKvrEditorDocCbVb::TransferXml(XMLNode* xml, int readerKind)
{
    XMLTree& tree = Xml();
    // 7. The header: declaration, the maker's notice with this form's dates, and for change
    // registrations the namespace and the stylesheet line.
    QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n")
                     + QStringLiteral("<!-- Quillon, (c) Velmora Hungary Kft. 2006-2021 Modified=%1 Version=%2 -->\r\n")
                           .arg(m_strModified, m_strVersion);
    if (m_eFormDocType == kFormChangeRegistration) {
        const QString ns = CompareVersions(m_strVersion, QStringLiteral("4.0.0")) < 0
                               ? FilingOldSchemaBase() + QStringLiteral("cegnyomtatvany%1#").arg(QStringLiteral("20260101"))
                               : FilingSchemaBase()
                                     + QStringLiteral("cegnyomtatvany/cegnyomtatvany-%1#").arg(QStringLiteral("20260101"));
        tree.SetAttribute(xml, u"xmlns", ns);
        header += QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\r\n");
    }
    // 8.
    const QString path = MakeTempFileName(XmlImportTempFolder(), QStringLiteral("xml"), QStringLiteral("vbk"), -1);
    if (path.isEmpty() || tree.SaveFile(xml, path, {}, header) != 0) {
        TracePrint(u"The transfer file could not be written");
        TransferError(kTransferMismatch);
        return false;
    }
    if (platform::IAppServices* app = platform::AppServices())
        app->AddTempFile(path);
    return LoadXmlFile(path, readerKind);
}

void CKvrEditorDocCbVb::OnDataTransfer()
{
    CTraceScope scope(u"CKvrEditorDocCbVb::OnDataTransfer");
    CompanyFormServices& services = Services();
    // 1.
    if (!SaveModified())
        return;
    // 2. The source: chosen in the older document program, or in the open dialog.
    QString path;
    int sourceOrigin = platform::eDocOriginSystem;
    if (m_eDocOrigin == platform::eDocOriginDde) {
        path = TransferPathFromFenrow();
        if (!path.isEmpty())
            sourceOrigin = platform::eDocOriginDde;
    }
    if (path.isEmpty()) {
        if (!services.chooseSourceFile)
            return;
        const QString appName = platform::AppServices() ? platform::AppServices()->ProgramName() : QString();
        path = services.chooseSourceFile(QStringLiteral("Megnyitás"),
                                         platform::FormatW(u"%s Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||", appName));
        if (path.isEmpty())
            return;
    }
    // 3.
    const qsizetype dot = path.lastIndexOf(u'.');
    int extKind = 0;
    if (dot < 0 || !LookupDocExt(path.mid(dot + 1).toLower(), extKind)
        || (extKind != eDocExtVyx && extKind != eDocExtSzerzodesminta)) {
        TransferError(QStringLiteral("Ez a dokumentumtípus nem tölthető be a cégnyomtatványba!"));
        return;
    }
    // 4.
    int kind = 0;
    int sourceType = kFormUnknown;
    if (!services.getDocType || !services.getDocType(path, kind, sourceType))
        return;
    platform::CWaitCursorScope wait;

    // 5.–6.
    XMLNode* xml = nullptr;
    int readerKind = 0;
    switch (sourceType) {
    case kFormCompanyRegistration:
    case kFormChangeRegistration: {
        xml = OpenCompanyFormXml(path, sourceType);
        XMLNode* request = xml ? TransferRequest(xml, sourceType) : nullptr;
        if (xml && (!request || !CompareCompanyForm(request, m_strBusinessType))) {
            Xml().DeleteNode(xml);
            xml = nullptr;
        }
        readerKind = 1;
        break;
    }
    case 10:
    case 11:
    case 12:
        TransferError(QStringLiteral(
            "Az Ön által megnyitni kívánt nyomtatvány már NEM hatályos, így további szerkesztése sem lehetséges.\r\n"
            "A régi programot a Segítség menü/Régi program menüpontra kattintva veheti használatba XML fájl "
            "készítésére. \r\nAz így készült XML NEM beadható, de üres nyomtatványba beolvashatóak belőle az adatok "
            "(Adatbeolvasás / Xml fájl beolvasása).\r\nItt folytatva a szerkesztést, a követelményeknek megfelelő, "
            "beküldhető kérelem készíthető."));
        return;
    case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
        if (TransferBox(
                QStringLiteral("Régi típusú szerződéminta betöltése hibás működést eredményezhet/ Folytatjuk a betöltést?"),
                platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, platform::TD_ERROR_ICON)
            != platform::IDYES)
            return;
        xml = FillFromContractTemplate(path, sourceOrigin, sourceType);
        readerKind = 2;
        break;
    default:
        // Founding deeds among them: a deed does not fill a company request.
        TransferError(kTransferMismatch);
        return;
    }
    if (!xml) {
        TransferError(kTransferMismatch);
        return;
    }
    // 7.–8.
    TransferXml(xml, readerKind);
    Xml().DeleteNode(xml);
}

XMLNode* CKvrEditorDocCbVb::OpenCompanyFormXml(const QString& path, int kind)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::OpenCompanyFormXml", u"Params: %s, %d", path, kind);
    const bool request = kind == kFormCompanyRegistration || kind == kFormChangeRegistration;
    std::unique_ptr<CKvrEditorDoc> source = TransferOpen(path, request, false);
    if (!source)
        return nullptr;
    const int sourceType = source->m_eFormDocType;
    const bool sourceRequest = sourceType == kFormCompanyRegistration || sourceType == kFormChangeRegistration;
    const bool thisRequest = m_eFormDocType == kFormCompanyRegistration || m_eFormDocType == kFormChangeRegistration;
    // The two request kinds fill each other; any other type only its own.
    const bool suits = sourceRequest ? thisRequest : sourceType == m_eFormDocType;
    if (!suits || !::HasFilingXml(sourceType))
        return nullptr;
    return TransferBuild(*source, false);
}

XMLNode* CKvrEditorDocCbVb::FillFromContractTemplate(const QString& path, int origin, int kind)
{
    CTraceScope scope(u"CKvrEditorDocCbVb::FillFromContractTemplate", u"Params: %s, %d", path, kind);
    if (kind < 13 || kind > 22)
        return nullptr;
    XMLTree& tree = Xml();
    // 1.
    XMLNode* xml = TransferBuild(*this, true);
    XMLNode* request = TransferRequest(xml, m_eFormDocType);
    if (!xml || !request) {
        tree.DeleteNode(xml);
        return nullptr;
    }
    // 3. The template first: a template that does not load leaves the form as it is.
    std::unique_ptr<IContractTemplateSource> source = CreateContractTemplateSource();
    bool loaded = false;
    try {
        loaded = source && source->Load(path, kind, origin);
    } catch (...) {
        loaded = false;
    }
    if (!loaded) {
        tree.DeleteNode(xml);
        return nullptr;
    }
    // 4.
    // The template compares its company form with the request's and gives nothing for another.
    XMLNode* element = source->GetXML(request);
    if (!element) {
        TransferError(QStringLiteral("A két dokumentumban a cégforma eltérő!"));
        tree.DeleteNode(xml);
        return nullptr;
    }
    // 2. A company registration starts from its defaults.
    if (m_eFormDocType == kFormCompanyRegistration)
        ResetToDefault();
    if (request == xml) {
        tree.DeleteNode(xml);
        return element;
    }
    xml->DeleteChildren();
    xml->AppendChild(element);
    return xml;
}

void CKvrEditorDocCbVb::OnMergeDocuments()
{
    CTraceScope scope(u"CKvrEditorDocCbVb::OnMergeDocuments");
    CompanyFormServices& services = Services();
    QStringList files;
    if (!services.chooseMergeFiles || !services.chooseMergeFiles(GetTitle(), files))
        return;
    XMLTree& tree = Xml();
    // Fields that could not take a merged value as given are named once the merge is done.
    CFillReport report;
    for (int i = 0; i < files.size(); ++i) {
        std::unique_ptr<CKvrEditorDoc> source = TransferOpen(files[i], true, true);
        if (!source)
            break; // what was merged before stays
        if (source->m_eFormDocType != m_eFormDocType)
            continue;
        XMLNode* xml = TransferBuild(*source, false);
        source.reset();
        XMLNode* request = TransferRequest(xml, m_eFormDocType);
        if (request) {
            QString companyForm;
            tree.GetAttribute(request, u"Cégforma", companyForm);
            // Every fill adds to what the form holds: no reset between the documents; from
            // the second on the data sheets stay the first one's.
            if (companyForm == m_strBusinessType)
                FillDocumentFromXml(xml, (i == 0 ? 1 : 2) | 8);
        }
        tree.DeleteNode(xml);
    }
    if (IPageWindow* window = GetFirstPageWindow())
        if (QWidget* widget = window->HostWidget())
            widget->repaint();
    report.Show();
}
