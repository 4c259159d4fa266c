// The form document's file: the container (a password-protected ZIP) and the Document XML.

#include "document/KvrEditorDoc.h"

#include "config/CConfig.h"

#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "document/DocSaving.h"
#include "document/FormDocShell.h"
#include "document/FormDocTypes.h"
#include "document/PageBackgrounds.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/ContainerKey.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <set>

namespace {

const QString kDocFileHeader = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
const QString kDocFileOpenError = QStringLiteral("Fájl megnyitási hiba!");
const QString kDocFileUnknownType = QStringLiteral("Ismeretlen dokumentum típus!");
const QString kDocFileStructureError = QStringLiteral("A struktúra beolvasása nem sikerült!");
const QString kDocFileDataError = QStringLiteral("Az adatok beolvasása nem sikerült!");
const QString kDocFileGoOn = QStringLiteral("Folytatja a beolvasást?");
// The notice of a form newer than the program, opened on the document server.
const QString kDocFileNewerNotice = QStringLiteral("Újabb verziójú sablonfájl");
const QString kDocFileNewerReason = QStringLiteral(
    "A nyomtatványt a program egy újabb verziója készítette, ezért csak megnézni és nyomtatni lehet. "
    "Mentéskor elveszne belőle mindaz, amit ez a program nem ismer, ezért a fájlját a program nem írja felül.");
const QString kDocFileBroken = QStringLiteral("Hibás vagy sérült fájl.");
const QString kDocFileRememberedKey = QStringLiteral("E086EAA5-29F5-47A1-B729-D07EC993DAC5");

// The Document XML is written and read through a translating tree whose set adds "&cr;" and
// "&lf;", so that the line breaks of multi-line values survive. The document's own tree also
// writes filing XML, which must not carry those references.
const XMLTree& DocFileTree()
{
    static XMLEntity entities = [] {
        XMLEntity set;
        set.AddLineBreakEntities();
        return set;
    }();
    static const XMLTree tree(&entities, true);
    return tree;
}

QString DocFileToday()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The attribute written even when empty (the tree's SetAttribute drops empty values).
void DocFileSetAttribute(XMLTree& tree, XMLNode* node, QStringView name, const QString& value)
{
    if (!value.isEmpty()) {
        tree.SetAttribute(node, name, value);
        return;
    }
    QString& raw = node->MutableAttributes();
    if (!raw.isEmpty())
        raw.append(u' ');
    raw.append(name).append(u"=\"\"");
}

QString DocFileAttribute(XMLTree& tree, const XMLNode* node, QStringView name)
{
    QString value;
    tree.GetAttribute(node, name, value);
    return value;
}

// A certificate entry may only be a bare file name: no folder part, not "." or "..".
bool DocFileIsBareName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0))
        && !QDir::isAbsolutePath(name);
}

// True when path lies inside folder (both made absolute and clean).
bool DocFileIsInside(const QString& folder, const QString& path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath()) + u'/';
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(base);
}

// The version without its last component ("4.5.0.0" → "4.5.0").
QString DocFileShortVersion(const QString& version)
{
    const qsizetype dot = version.lastIndexOf(u'.');
    return dot < 0 ? version : version.left(dot);
}

// The version below which a form type's document is no longer valid in the electronic procedure.
QString DocFileValidFrom(int formDocType)
{
    switch (formDocType) {
    case 0: case 1: case 2: return QStringLiteral("4.5.0");
    case 4: return QStringLiteral("4.3.0");
    case 5: return QStringLiteral("2.3.1");
    case 7: return QStringLiteral("2.9.0");
    default: return {};
    }
}

// Change registrations: the field after the registration number's court part (in its
// continuation chain) is the company-form part; it gets as many leading characters of the
// company-form code as it holds, as default and as value.
void DocFileSetRegistrationFormPart(CDocPageSettings* page, const QString& businessType)
{
    if (page->m_strGroupType != QStringLiteral("vk:Adatlap"))
        return;
    auto* number = dynamic_cast<CVyxCtrlEdit*>(page->FindControlByXmlName(QStringLiteral("cgjsz:Cégjegyzékszám")));
    if (!number || number->m_idConnectedNext.ID() == 0)
        return;
    auto* part = dynamic_cast<CVyxCtrlEdit*>(page->FindControlByID(number->m_idConnectedNext.ID()));
    if (!part || part == number)
        return;
    const QString text = part->m_nTextLength > 0 ? businessType.left(part->m_nTextLength) : businessType;
    part->SetDefault(text);
    part->SetValue(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Names and titles

QString CKvrEditorDoc::XmlEntryNameFromTitle(const QString& title)
{
    const qsizetype bracket = title.lastIndexOf(u']');
    return (bracket < 0 ? title : title.mid(bracket + 1)) + QStringLiteral(".xml");
}

void CKvrEditorDoc::SetTitle(const QString& title)
{
    QString full = title;
    const qsizetype dot = title.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString extension = title.mid(dot);
        for (const QString& entry : m_strFilterExtensions.split(u',', Qt::SkipEmptyParts))
            if (extension.compare(entry.trimmed(), Qt::CaseInsensitive) == 0) {
                full = title.left(dot);
                break;
            }
    }
    m_strFullTitle = full;
    CDocument::SetTitle(full.size() > 20 ? full.left(20) + QStringLiteral("...") : full);
    // The page bar's page of the navigation bar carries the whole title.
    if (m_nShortcutsPage >= 0 && m_wndPageBar && m_wndPageBar->Widget())
        if (IFormDocShell* shell = FormDocShell())
            shell->SetShortcutsBarPageLabel(m_nShortcutsPage, full);
}

namespace {

// The document pages were copied from the template pages while the Document XML was read, before
// the container's picture entries reached the template pages: each copy takes its template's
// picture (a picture already in the copy stays).
void DocFileCopyTemplatePictures(CKvrEditorDoc& doc)
{
    for (CDocPageSettings* page : doc.m_DocumentPages) {
        const int index = page->m_nTemplatePage;
        if (index < 0 || index >= int(doc.m_DesignerPages.size()))
            continue;
        const CDocPageSettings* source = doc.m_DesignerPages[size_t(index)];
        for (CVyxCtrl* control : page->m_Controls) {
            auto* picture = dynamic_cast<CVyxCtrlPicture*>(control);
            if (!picture || !picture->ImageData().isEmpty())
                continue;
            const auto* original = dynamic_cast<const CVyxCtrlPicture*>(source->m_ControlById.value(control->GetId()));
            if (original && !original->ImageData().isEmpty())
                picture->SetImageData(original->ImageData());
        }
    }
}

} // namespace

void CKvrEditorDoc::ReportError(bool interactive, const QString& text, const QString& content)
{
    m_strLastError = text;
    platform::IAppServices* services = platform::AppServices();
    if (!interactive || !services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.content = content;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
}

// ---------------------------------------------------------------------------------------------
// The signature folder

bool CKvrEditorDoc::CreateSignFolder()
{
    if (m_strSignRoot.isEmpty())
        return false;
    if (m_strTempFolder.isEmpty()) {
        QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        id.replace(u'-', u'_');
        m_strTempFolder = QDir(m_strSignRoot).filePath(id);
    }
    if (!m_strTempFolder.endsWith(u'/'))
        m_strTempFolder.append(u'/');
    if (!DocFileIsInside(m_strSignRoot, m_strTempFolder))
        return false;
    return QDir().mkpath(m_strTempFolder);
}

void CKvrEditorDoc::ForgetSignFile(const QString& name)
{
    m_SignFileCopies.erase(name);
}

std::map<QString, QByteArray> CKvrEditorDoc::SignFilesToSave()
{
    // The signature folder's certificates as they are now (a signer's new certificate included).
    std::map<QString, QByteArray> certificates;
    if (!m_strTempFolder.isEmpty() && QFileInfo(m_strTempFolder).isDir()) {
        const QFileInfoList files =
            QDir(m_strTempFolder).entryInfoList({QStringLiteral("*.cer")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            QFile in(file.absoluteFilePath());
            if (in.open(QIODevice::ReadOnly)) {
                certificates[file.fileName()] = in.readAll();
            } else if (!m_SignFileCopies.count(file.fileName())) {
                throw CThrownText(QStringLiteral("A(z) \"%1\" tanúsítványfájl nem olvasható (%2), ezért a "
                                                 "dokumentum nem lett mentve.")
                                      .arg(file.fileName(), in.errorString()));
            }
        }
    }
    // A certificate the document was read with (or last saved with) that is gone from the folder
    // (emptied by hand or by an older copy's start) is taken from that file's copy and put back.
    for (const auto& [name, bytes] : m_SignFileCopies) {
        if (certificates.count(name))
            continue;
        TracePrint(u"Signature file %s missing from the document's folder: taken from the file read", name);
        certificates[name] = bytes;
        if (CreateSignFolder() && DocFileIsBareName(name)) {
            const QString target = QDir(m_strTempFolder).filePath(name);
            QSaveFile out(target);
            if (DocFileIsInside(m_strTempFolder, target) && out.open(QIODevice::WriteOnly)
                && out.write(bytes) == bytes.size())
                out.commit();
        }
    }
    return certificates;
}

void CKvrEditorDoc::RemoveSignFolder()
{
    // Only a folder below the configuration's sign folder is ever emptied.
    if (m_strTempFolder.isEmpty() || m_strSignRoot.isEmpty() || !DocFileIsInside(m_strSignRoot, m_strTempFolder))
        return;
    QDir(m_strTempFolder).removeRecursively();
}

// ---------------------------------------------------------------------------------------------
// Writing

QString CKvrEditorDoc::BuildDocumentXml()
{
    m_strFilledWith = m_strProgramVersion;
    // The designer stamps its own template version and dates, but never on a form newer than the
    // program: that one keeps its version wherever it is written.
    if (g_bDesignerMode && !IsNewerThanProgram()) {
        const QString current = CurrentTemplateVersion(m_eFormDocType);
        m_strVersion = current.isEmpty() ? DocFileShortVersion(m_strProgramVersion) : current;
        m_strModified = DocFileToday();
        m_strCreated = m_strModified;
        CDocument::SetModifiedFlag(false);
        m_strOrigVersion.clear();
        m_nSignCounter = 0;
    }
    if (m_strCreated.isEmpty())
        m_strCreated = DocFileToday();

    XMLTree& tree = Xml();
    XMLNode* root = tree.CreateNode(QStringLiteral("Document"));
    DocFileSetAttribute(tree, root, u"Created", m_strCreated);
    DocFileSetAttribute(tree, root, u"Modified", m_strModified);
    DocFileSetAttribute(tree, root, u"Version", m_strVersion);
    DocFileSetAttribute(tree, root, u"OrigVersion", m_strOrigVersion);
    DocFileSetAttribute(tree, root, u"DocType", GetFormDocTypeName(m_eFormDocType));
    DocFileSetAttribute(tree, root, u"BusinessType", m_strBusinessType);
    DocFileSetAttribute(tree, root, u"XmlVersion", m_strXmlVersion);
    DocFileSetAttribute(tree, root, u"FilledWith", m_strFilledWith);
    DocFileSetAttribute(tree, root, u"DocTitle", m_strDocTitle);
    // "TextSize" last, in filling mode only: the form view's text size (else the one read).
    if (!g_bDesignerMode) {
        const int textSize = m_pPageWindow && m_pPageWindow->TextSizeCommand() ? m_pPageWindow->TextSizeCommand()
                                                                                : m_nTextSize;
        if (textSize)
            tree.SetAttribute(root, u"TextSize", QString::number(textSize));
    }

    const bool templates = CompareVersions(m_strVersion, QStringLiteral("1.1.3")) > 0;
    XMLNode* section = tree.CreateNode(templates ? QStringLiteral("Templates") : QStringLiteral("Pages"));
    root->AppendChild(section);
    for (CDocPageSettings* page : m_DesignerPages)
        section->AppendChild(page->SaveToXml(false));
    if (!g_bDesignerMode) {
        XMLNode* datas = tree.CreateNode(QStringLiteral("Datas"));
        root->AppendChild(datas);
        for (CDocPageSettings* page : m_DocumentPages) {
            datas->AppendChild(page->WritePageData(false));
            page->m_bModified = false;
        }
    }
    QString text;
    DocFileTree().ToString(root, text, {}, kDocFileHeader);
    tree.DeleteNode(root);
    return text;
}

bool CKvrEditorDoc::OnSaveDocument(const QString& path)
{
    if (RefusesNewerFormTarget(path, true) || !CheckSaveFolder(path))
        return false;
    CSaveFeedback feedback(*this);
    const bool wasModified = IsModified();
    const QString oldEntryName = m_strXmlEntryName;
    std::map<QString, QByteArray> certificates;
    try {
        if (m_strXmlEntryName.isEmpty() || g_bDesignerMode) {
            // The entry is named after the document: the file it is saved as, but for the
            // designer switch's working copy its own path (or title), never the private copy.
            QString name = QFileInfo(path).completeBaseName();
            if (m_bWritingWorkingCopy)
                name = !GetPathName().isEmpty() ? QFileInfo(GetPathName()).completeBaseName() : m_strFullTitle;
            if (!name.isEmpty())
                m_strXmlEntryName = XmlEntryNameFromTitle(name);
            else if (m_strXmlEntryName.isEmpty())
                m_strXmlEntryName = QStringLiteral("dokumentum.xml");
        }
        const QByteArray xml = BuildDocumentXml().toUtf8();

        CZipWriter writer(platform::ContainerObfuscation());
        writer.SetLevel(CZipWriter::kLevelDefault);
        writer.SetTime(QDateTime::currentDateTime());
        writer.Add(m_strXmlEntryName, xml);
        for (CDocPageSettings* page : m_DesignerPages)
            page->SaveToArchive(writer);
        certificates = SignFilesToSave();
        for (const auto& [name, bytes] : certificates)
            writer.Add(name, bytes);
        if (!m_MetaData.isEmpty())
            writer.Add(QStringLiteral("Meta.data"), m_MetaData);
        if (!g_bDesignerMode)
            writer.Add(QStringLiteral("KvrDocID.txt"), platform::WideToCp1250(m_strDocId));
        const QByteArray archive = writer.Finish();

        // A temporary file in the target's folder, synced and renamed over the target: the old
        // file stays whole until the new one is complete, and a link at the name is never
        // written through.
        QString error;
        if (!WriteFileSafely(path, archive, error))
            throw CThrownText(error);
    } catch (const CZipException& error) {
        CDocument::SetModifiedFlag(wasModified || IsModified());
        m_strXmlEntryName = oldEntryName;
        ReportError(true, error.Message().left(256), QStringLiteral("'%1' Error detected").arg(QStringLiteral("CZipException")));
        return false;
    } catch (const CThrownText& error) {
        CDocument::SetModifiedFlag(wasModified || IsModified());
        m_strXmlEntryName = oldEntryName;
        ReportError(true, error.Text().left(256), QStringLiteral("'%1' Error detected").arg(QStringLiteral("CFileException")));
        return false;
    }
    CDocument::SetModifiedFlag(false);
    m_bSavedState = true;
    m_strOwnFile = path;
    m_SignFileCopies = std::move(certificates);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading the container

namespace {
// An opened file enters the recent-file list unless it is read-only, a template just made, a
// downloaded file, or a template of the program folder (outside the document-server mode).
bool DocFileGoesToRecentList(const QString& path, const CKvrEditorDoc& doc)
{
    // Read-only as the writer judges it (root may write any file, not one without its owner's
    // write bit).
    if (IsReadOnlyFile(path))
        return false;
    const QFileInfo info(path);
    if (doc.m_strDocId.isEmpty() && doc.m_bFreshTemplate)
        return false;
    if (doc.GetDocOrigin() == platform::eDocOriginDownload)
        return false;
    if (theConfig.m_bDocumentServerMode || theConfig.m_strProgramDir.isEmpty())
        return true;
    const QString folder = QDir::cleanPath(info.absolutePath());
    return folder.compare(QDir::cleanPath(theConfig.m_strProgramDir), Qt::CaseInsensitive) != 0;
}

// The form file at path with its old-style entry renamed, written back by the one writer. Nobody
// asked the user about this write: a read-only file is left as it is. False with the reason (the
// file stays as it was).
bool DocFileRenameOldEntry(const QString& path, int index, const QString& newName, const QByteArray& key,
                           QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray renamed;
    return CZipArchive::RenameEntryInMemory(bytes, index, newName, key, renamed, error)
           && WriteFileSafely(path, renamed, error, CTargetFile::kKeepMode, CTargetFile::kRefuseReadOnly);
}
} // namespace

bool CKvrEditorDoc::OpenDocument(const QString& path, bool interactive)
{
    m_bTreeRefresh = false;
    if (interactive)
        SetPathName(path, DocFileGoesToRecentList(path, *this));
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension != QStringLiteral("zip") && extension != QStringLiteral("vyx")) {
        ReportError(interactive, kDocFileUnknownType);
        return false;
    }
    if (!QFileInfo(path).isFile())
        return false;

    // The status bar tells that the file is being read; every way out (a refused archive
    // included) hides the progress bar and says "Kész".
    struct SReadingStatus
    {
        SReadingStatus()
        {
            if (platform::IAppServices* services = platform::AppServices())
                services->SetStatusText(QStringLiteral("Fájl olvasás"));
        }
        ~SReadingStatus()
        {
            if (IFormDocShell* shell = FormDocShell())
                shell->SetProgress(-1, 0);
            if (platform::IAppServices* services = platform::AppServices())
                services->SetStatusText(QStringLiteral("Kész"));
        }
        SReadingStatus(const SReadingStatus&) = delete;
        SReadingStatus& operator=(const SReadingStatus&) = delete;
    } readingStatus;

    const QByteArray key = platform::ContainerObfuscation();
    CZipArchive archive;
    archive.SetPassword(key);
    if (!archive.OpenFile(path)) {
        ReportError(interactive, kDocFileOpenError);
        return false;
    }
    std::vector<int> xmlEntries = archive.FindMatches(QStringLiteral("*.xml"));
    if (xmlEntries.size() != 1) {
        const std::vector<int> vyxEntries = archive.FindMatches(QStringLiteral("*.vyx"));
        if (vyxEntries.size() != 1)
            return false;
        // The old entry extension: renamed in the file, written by the one writer (a link at the
        // name or a folder link on the way is refused and told); when the file cannot be
        // written, read-only ones included, the entry is read as it is and the file stays.
        const QString oldName = archive.GetFileName(vyxEntries[0]).toLower();
        const QString newName = oldName.left(oldName.lastIndexOf(u'.')) + QStringLiteral(".xml");
        archive.Close();
        QString error;
        if (!m_bOnlyLooking && DocFileRenameOldEntry(path, vyxEntries[0], newName, key, error)) {
            if (!archive.OpenFile(path)) {
                ReportError(interactive, kDocFileOpenError);
                return false;
            }
            xmlEntries = archive.FindMatches(QStringLiteral("*.xml"));
        } else {
            // A link the writer would not write through is told; the form opens all the same.
            if (interactive && error == LinkRefusedMessage())
                if (platform::IAppServices* services = platform::AppServices()) {
                    platform::TaskDialogParams params;
                    params.title = services->DisplayName();
                    params.mainInstruction = error;
                    params.content = path;
                    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
                    params.icon = platform::TD_WARNING_ICON;
                    services->TaskDialog(params);
                }
            if (!archive.OpenFile(path)) {
                ReportError(interactive, kDocFileOpenError);
                return false;
            }
            xmlEntries = vyxEntries;
        }
        if (xmlEntries.empty())
            return false;
    }

    bool ok = false;
    try {
        const int xmlIndex = xmlEntries.front();
        const QString entryName = archive.GetFileName(xmlIndex).toLower();
        const QString fileName = entryName.mid(std::max(entryName.lastIndexOf(u'/'), entryName.lastIndexOf(u'\\')) + 1);
        m_strXmlEntryName = fileName.mid(fileName.lastIndexOf(u']') + 1);
        if (m_strXmlEntryName.endsWith(QStringLiteral(".vyx")))
            m_strXmlEntryName = m_strXmlEntryName.left(m_strXmlEntryName.size() - 4) + QStringLiteral(".xml");
        const qsizetype dot = fileName.lastIndexOf(u'.');
        const QString title = dot < 0 ? fileName : fileName.left(dot);

        QByteArray bytes;
        archive.ExtractToMemory(xmlIndex, bytes);
        const QString text = QString::fromUtf8(bytes);

        const std::vector<int> certificates = archive.FindMatches(QStringLiteral("*.cer"));
        m_SignFileCopies.clear();
        if (!certificates.empty() && m_strTempFolder.isEmpty())
            CreateSignFolder();
        for (int index : certificates) {
            const QString name = archive.GetFileName(index);
            // Only bare names, written inside the signature folder (never beside or above it).
            if (!DocFileIsBareName(name))
                continue;
            QByteArray certificate;
            archive.ExtractToMemory(index, certificate);
            // Kept as read: a save carries it even when the folder has lost it.
            m_SignFileCopies[name] = certificate;
            const QString target = m_strTempFolder.isEmpty() ? QString() : QDir(m_strTempFolder).filePath(name);
            if (target.isEmpty() || !DocFileIsInside(m_strTempFolder, target))
                continue;
            QSaveFile out(target);
            if (out.open(QIODevice::WriteOnly) && out.write(certificate) == certificate.size())
                out.commit();
            m_nSignCounter = std::max(m_nSignCounter, name.mid(4).section(u'.', 0, 0).toInt());
        }
        m_strDocId.clear();
        const std::vector<int> ids = archive.FindMatches(QStringLiteral("KvrDocID.txt"));
        if (!ids.empty()) {
            QByteArray id;
            archive.ExtractToMemory(ids.front(), id);
            m_strDocId = platform::Cp1250ToWide(id);
        }

        ok = OpenXmlDocument(text, title, interactive);
        if (ok) {
            for (CDocPageSettings* page : m_DesignerPages)
                page->LoadFromArchive(archive);
            DocFileCopyTemplatePictures(*this);
        }
    } catch (const CZipException&) {
        ReportError(interactive, kDocFileOpenError);
        ok = false;
    } catch (const CThrownText&) {
        ReportError(interactive, kDocFileOpenError);
        ok = false;
    }
    archive.Close();
    if (!ok)
        return false;
    m_strOwnFile = path;
    // A document opened for the user: the submitter head from the selected lawyer when still
    // empty, and the main window's caption with the title the document has so far.
    if (interactive) {
        FillSubmitterData();
        if (IFormDocShell* shell = FormDocShell())
            shell->SetMainCaption(GetTitle());
    }
    SetTitle(m_strOpenTitle);
    m_bTreeRefresh = true;
    // Every form opened for the user gets its page bar, saved documents too (a fresh one built
    // it already in its reset; it is built again with the title in place). A document read only
    // for its data (non-interactive) shows no bar.
    if (interactive) {
        ResetOutlookBar(std::max(0, m_nCurrentPage));
        for (CDocPageSettings* page : m_DocumentPages)
            page->CheckXml();
    }
    return true;
}

bool CKvrEditorDoc::GetFormDocType(CZipArchive& archive, int* kind, QByteArray* metaData, int* formDocType,
                                   QString* version)
{
    if (archive.FindMatches(QStringLiteral("*.emf")).empty())
        return false;
    // A form document needs its Document XML: an "*.xml" entry or a single "*.vyx" one.
    std::vector<int> xml = archive.FindMatches(QStringLiteral("*.xml"));
    if (xml.empty()) {
        xml = archive.FindMatches(QStringLiteral("*.vyx"));
        if (xml.size() != 1)
            return false;
    }
    if (kind)
        *kind = 8;
    try {
        if (metaData) {
            const int meta = archive.FindFile(QStringLiteral("Meta.data"));
            if (meta >= 0)
                archive.ExtractToMemory(meta, *metaData);
        }
        if (formDocType)
            *formDocType = kFormUnknown;
        if (version)
            version->clear();
        if (formDocType || version) {
            QByteArray bytes;
            archive.ExtractToMemory(xml.front(), bytes);
            XMLTree& tree = XMLTree::Shared();
            XMLNode* root = nullptr;
            if (tree.Parse(QString::fromUtf8(bytes), root) == 0 && root) {
                if (formDocType) {
                    QString docType;
                    tree.GetAttribute(root, u"DocType", docType);
                    *formDocType = GetFormTypeByName(docType);
                }
                if (version && tree.GetAttribute(root, u"OrigVersion", *version) != 0)
                    tree.GetAttribute(root, u"Version", *version);
                tree.DeleteNode(root);
            }
        }
    } catch (const CZipException&) {
        // A damaged entry leaves type 9 and an empty version.
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading the Document XML

bool CKvrEditorDoc::IsNewerThanProgram() const
{
    return CompareVersions(m_strVersion, DocFileShortVersion(m_strProgramVersion)) > 0;
}

bool CKvrEditorDoc::OpenXmlDocument(const QString& text, const QString& title, bool interactive)
{
    m_ControlById.clear();
    m_strOpenTitle = title;
    XMLTree& tree = Xml();
    XMLNode* root = nullptr;
    if (DocFileTree().Parse(text, root) != 0 || !root) {
        ReportError(interactive, kDocFileOpenError);
        return false;
    }
    struct RootGuard
    {
        XMLTree& tree;
        XMLNode*& node;
        ~RootGuard() { if (node) tree.DeleteNode(node); }
    } guard{tree, root};
    // A Document XML without its root or its first section is a broken file, told as such.
    if (root->GetName() != QStringLiteral("Document") || !root->GetChild(0) || !root->GetChild(0)->IsElement()) {
        ReportError(interactive, kDocFileBroken);
        return false;
    }

    m_strCreated = DocFileAttribute(tree, root, u"Created");
    m_strModified = DocFileAttribute(tree, root, u"Modified");
    m_strVersion = DocFileAttribute(tree, root, u"Version");
    const QString docType = DocFileAttribute(tree, root, u"DocType");
    m_strBusinessType = DocFileAttribute(tree, root, u"BusinessType");
    m_strXmlVersion = DocFileAttribute(tree, root, u"XmlVersion").trimmed();
    m_strDocTitle = DocFileAttribute(tree, root, u"DocTitle").trimmed();
    m_strOrigVersion = DocFileAttribute(tree, root, u"OrigVersion");
    if (!m_strDocTitle.isEmpty())
        m_strOpenTitle = m_strDocTitle;
    if (m_strOrigVersion.isEmpty())
        m_strOrigVersion = m_strVersion;
    CreateSignFolder();

    // An old template with a structure is one of version 3.0.0.
    XMLNode* structure = nullptr;
    if (CompareVersions(m_strVersion, QStringLiteral("3.0.0")) < 0
        && tree.FindNode(root, structure, u"Templates/Page/Structure") == 0 && structure) {
        if (CompareVersions(m_strVersion, QStringLiteral("1.1.4")) > 0)
            SetModifiedFlag(true);
        m_strVersion = QStringLiteral("3.0.0");
    }
    m_eFormDocType = GetFormTypeByName(docType);
    if (m_strXmlVersion.isEmpty())
        m_strXmlVersion = DefaultXmlVersion(m_eFormDocType, m_strVersion);
    // An XmlVersion becomes part of schema file names and addresses: anything else than digits
    // (or "v" and digits) names no schema.
    if (!IsSafeXmlVersion(m_strXmlVersion))
        m_strSchemaPath.clear();
    else
        SettleSchemaFiles(interactive);

    QString sectionName = QStringLiteral("Templates");
    if (m_strVersion.isEmpty() || CompareVersions(m_strVersion, QStringLiteral("1.1.3")) < 0) {
        sectionName = QStringLiteral("Pages");
        if (IsCompanyRequestForm(m_eFormDocType))
            m_bLegacy = true;
    } else if (m_strVersion == QStringLiteral("1.1.3")) {
        sectionName = QStringLiteral("Pages");
        m_bLegacy = false;
    } else {
        m_bLegacy = false;
    }
    if (m_strModified.isEmpty())
        m_strModified = m_strCreated;

    XMLNode* section = root->GetChild(0);
    if (!section || !section->IsElement())
        return false;
    if (m_strVersion.isEmpty() && m_eFormDocType == kFormUnknown && sectionName == QStringLiteral("Pages"))
        sectionName = section->GetName();

    platform::IAppServices* services = platform::AppServices();
    // A document newer than the program is not read. The document server's own staff open every
    // generation: a newer form opens there, but only to be viewed and printed, since saving it
    // would write back only what this program understood of it (control kinds and settings it
    // does not know would be gone, and the designer would stamp its own older version on it).
    const bool documentServer = theConfig.m_bDocumentServerMode;
    const QString program = DocFileShortVersion(m_strProgramVersion);
    const int against = CompareVersions(m_strVersion, program);
    if (documentServer) {
        if (IsNewerThanProgram())
            m_bReadOnly = true;
    } else if (against > 0 || (against == 0 && section->GetName() != sectionName)) {
        const QString text = QStringLiteral("A sablon beolvasásához a program újabb verziója szükséges!");
        if (interactive && services)
            AskWithUpdateButton(text, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON, kDocFileGoOn);
        else
            m_strLastError = text;
        return false;
    }
    if (!documentServer && against < 0 && m_eFormDocType >= 10 && m_eFormDocType <= 12) {
        ReportError(interactive,
                    QStringLiteral("Az Ön által megnyitni kívánt nyomtatvány már NEM hatályos, így további szerkesztése sem lehetséges.\r\n"
                                   "A régi programot a Segítség menü/Régi program menüpontra kattintva veheti használatba XML fájl készítésére. \r\n"
                                   "Az így készült XML NEM beadható, de üres nyomtatványba beolvashatóak belőle az adatok (Adatbeolvasás / Xml fájl beolvasása).\r\n"
                                   "Itt folytatva a szerkesztést, a követelményeknek megfelelő, beküldhető kérelem készíthető."));
        if (m_bMergeSource) {
            m_bMergeSource = false;
            return false;
        }
        m_bReadOnly = true;
        m_eFormDocType = kFormUnknown;
    }

    // A document saved by a newer program than the one recorded in the settings may not show
    // right: asked, with the update check offered.
    QString filledWith;
    if (tree.GetAttribute(root, u"FilledWith", filledWith) == 0 && !filledWith.isEmpty()) {
        m_strFilledWith = filledWith;
        // The settings record three numbers, documents four: a document this program saved is never
        // "newer" than the program itself.
        const QString recorded = RecordedProgramVersion();
        const QString known = CompareVersions(recorded, m_strProgramVersion) >= 0 ? recorded : m_strProgramVersion;
        if (interactive && services && !m_bSwitchReopen && CompareVersions(filledWith, known) > 0) {
            const int answer = AskWithUpdateButton(
                QStringLiteral("Az adatfájl a program egy újabb verziójával lett elkészítve, ezért nem biztos, hogy a dokumentum helyesen jelenik meg!"),
                platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, platform::TD_WARNING_ICON, kDocFileGoOn);
            if (answer != platform::IDYES)
                return false;
        }
    }

    // The text size the document was saved with; the view takes it (now, or when it is made).
    QString textSize;
    if (tree.GetAttribute(root, u"TextSize", textSize) == 0) {
        bool number = false;
        const int command = textSize.trimmed().toInt(&number);
        if (number && command >= 33135 && command <= 33141) {
            m_nTextSize = std::clamp(command, 33135, 33139);
            if (m_pPageWindow)
                m_pPageWindow->SetTextSizeCommand(m_nTextSize);
        }
    }

    // Validity for the electronic procedure, with its remembered answer (not asked on the document
    // server, whose staff keep every generation).
    const QString validFrom = DocFileValidFrom(m_eFormDocType);
    if (!documentServer && ::HasFilingXml(m_eFormDocType) && interactive && services && !validFrom.isEmpty()
        && CompareVersions(m_strVersion, validFrom) < 0) {
        const QString section3 = QStringLiteral("LocalSettings3\\MessageBox");
        bool readOnly = false;
        bool ask = true;
        if (IsCompanyRequestForm(m_eFormDocType) && CompareVersions(m_strOrigVersion, QStringLiteral("1.1.4")) <= 0) {
            readOnly = true;
        } else {
            const int remembered = services->Profile().GetProfileInt(section3, kDocFileRememberedKey, 6);
            if (remembered == -7)
                return false;
            ask = remembered >= 0;
        }
        if (ask) {
            platform::TaskDialogParams params;
            params.title = services->DisplayName();
            params.mainInstruction = QStringLiteral("A dokumentum a hatályos jogszabályok alapján az elektronikus eljárásban nem használható fel!");
            if (readOnly)
                params.mainInstruction += QStringLiteral("\nA dokumentum csak olvasható, nem szerkeszthető!");
            params.content = kDocFileGoOn;
            params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
            params.icon = platform::TD_WARNING_ICON;
            params.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
            const platform::TaskDialogAnswer answer = services->TaskDialog(params);
            services->Profile().WriteProfileInt(section3, kDocFileRememberedKey,
                                                answer.verificationChecked ? -answer.button : answer.button);
            if (answer.button != platform::IDYES)
                return false;
            m_bReadOnly = readOnly;
        }
    }

    int modifyId = -1;
    int businessTypeId = -1;
    QString companyForm;
    if (!LoadTemplates(section, modifyId, businessTypeId, companyForm)) {
        ReportError(interactive, kDocFileStructureError);
        return false;
    }
    if (m_bLegacy && services && interactive && documentServer && !g_bDesignerMode) {
        // The document server's staff repair old forms: told, then the form is edited as any other.
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Régi verziójú vagy hibás sablonfájl");
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        services->TaskDialog(params);
        m_bLegacy = false;
    } else if (m_bLegacy && services && interactive) {
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Az adatfájl régi verziójú vagy hibás, ezért azt csak megnézni és nyomtatni lehet, szerkeszteni nem!");
        params.content = kDocFileGoOn;
        params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        if (services->TaskDialog(params).button != platform::IDYES)
            return false;
    }
    if (m_bReadOnly && documentServer && IsNewerThanProgram() && services && interactive && !m_bSwitchReopen) {
        // The staff are told once, when the form opens, why it only shows (the designer
        // switch's reopening says nothing again).
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = kDocFileNewerNotice;
        params.content = kDocFileNewerReason;
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        services->TaskDialog(params);
    }
    if (!g_bDesignerMode) {
        XMLNode* datas = root->GetChild(1);
        if (datas && datas->IsElement() && datas->GetName() == QStringLiteral("Datas")
            && !LoadDatas(datas, modifyId, businessTypeId, companyForm)) {
            ReportError(interactive, kDocFileDataError);
            return false;
        }
    }

    if (!m_DocumentPages.empty()) {
        LoadNodeStruct();
    } else {
        // A fresh document: the document pages are made from the template pages. The
        // certificates just read from the container stay.
        m_bFreshTemplate = true;
        const bool modified = IsModified();
        m_bResetKeepsSignFiles = true;
        ResetToDefault();
        m_bResetKeepsSignFiles = false;
        SetModifiedFlag(modified);
    }
    std::uint16_t largest = 0;
    for (CDocPageSettings* page : m_DocumentPages)
        largest = std::max(largest, page->m_nPageId);
    m_nNextPageId = std::uint16_t(largest + 1);
    for (CDocPageSettings* page : m_DocumentPages) {
        if (page->m_bScanned)
            continue;
        if (!g_bDesignerMode)
            for (CVyxCtrl* control : page->m_Controls)
                if (!control->IsDefault()) {
                    page->m_bModified = true;
                    break;
                }
        page->m_bScanned = true;
    }

    if (g_bDesignerMode) {
        // The designer's save stamps its own template version: a form of another version has
        // that change to save, except one newer than the program, which keeps its own.
        const QString current = CurrentTemplateVersion(m_eFormDocType);
        if (!current.isEmpty() && current != m_strVersion && !IsNewerThanProgram())
            SetModifiedFlag(true);
        return true;
    }
    if (CompareVersions(m_strVersion, QStringLiteral("3.0.0")) < 0) {
        m_strVersion = QStringLiteral("3.0.0");
        SetModifiedFlag(true);
    }
    // An old or damaged form is shown and printed only: it takes changes as a read-only document
    // does (none) and is never modified, so closing it asks nothing. (The document server edits
    // such a form; the designer switch keeps a copy of what was typed before it comes here.)
    if (m_bLegacy) {
        m_bReadOnly = true;
        CDocument::SetModifiedFlag(false);
    }
    // Payment orders and enforcements are checked against the schema kept in the schema folder.
    if (!m_strSchemaFolder.isEmpty() && (m_eFormDocType == kFormPaymentOrder || m_eFormDocType == kFormEnforcement)) {
        const QString local = QDir(m_strSchemaFolder)
                                  .filePath(m_eFormDocType == kFormPaymentOrder ? QStringLiteral("kerelem.xsd")
                                                                                : QStringLiteral("vkerelem.xsd"));
        if (QFileInfo(local).isFile())
            m_strSchemaPath = local;
    }
    return true;
}

bool CKvrEditorDoc::LoadTemplates(XMLNode* section, int& modifyId, int& businessTypeId, QString& companyForm)
{
    modifyId = -1;
    businessTypeId = -1;
    companyForm.clear();
    const int count = section->GetChildCount();
    for (int i = 0; i < count; ++i) {
        XMLNode* child = section->GetChild(i);
        if (!child->IsElement() || child->GetName() != QStringLiteral("Page") || child->GetChildCount() < 2)
            return false;
    }
    // Pages go to their PageNum's place; a number outside 1…count or repeated is refused.
    std::vector<CDocPageSettings*> pages(size_t(count), nullptr);
    std::vector<std::unique_ptr<PageBackgrounds>> records;
    records.resize(size_t(count));
    auto dropPages = [&pages] {
        for (CDocPageSettings* page : pages)
            delete page;
    };
    bool headFound = false;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<PageBackgrounds>();
        CDocPageSettings* page = nullptr;
        try {
            page = new CDocPageSettings(section->GetChild(i), this, record.get());
        } catch (const CThrownText&) {
            dropPages();
            return false;
        }
        const int index = page->m_nPageNum;
        if (index < 0 || index >= count || pages[size_t(index)]) {
            delete page;
            dropPages();
            return false;
        }
        page->m_bTemplate = true;
        pages[size_t(index)] = page;
        records[size_t(index)] = std::move(record);
        if (!headFound)
            for (CVyxCtrl* control : page->m_Controls)
                if (control->m_eXmlTagType == kTagHead || control->m_eXmlTagType == kTagSingleHead) {
                    headFound = true;
                    break;
                }
    }
    for (int i = 0; i < count; ++i)
        AddDesignerPage(pages[size_t(i)], std::move(records[size_t(i)]));
    if (!m_DesignerPages.empty()) {
        CDocPageSettings* first = m_DesignerPages.front();
        for (CVyxCtrl* control : first->m_Controls) {
            if (control->m_strName == QStringLiteral("Modify")) {
                modifyId = control->m_ControlId.ID();
                control->SetDefault(m_strModified);
                control->m_lf.lfWeight = 400;
            } else if (control->m_strName == QStringLiteral("BusinessType") && !m_strBusinessType.isEmpty()) {
                const QString label = CompanyFormLabel(m_strBusinessType);
                if (!label.isEmpty()) {
                    businessTypeId = control->m_ControlId.ID();
                    companyForm = label.mid(m_strBusinessType.size()).trimmed();
                    control->SetDefault(companyForm);
                }
            }
        }
        // The document server's designer keeps the template's own registration number.
        if (m_eFormDocType == kFormChangeRegistration && !(g_bDesignerMode && theConfig.m_bDocumentServerMode))
            DocFileSetRegistrationFormPart(first, m_strBusinessType);
    }
    if (m_eFormDocType == kFormCompanyRegistration)
        for (CDocPageSettings* page : m_DesignerPages)
            TickCompanyForm(page, m_strBusinessType);
    if (::HasFilingXml(m_eFormDocType) && !headFound)
        m_bLegacy = true;
    return true;
}

bool CKvrEditorDoc::LoadDatas(XMLNode* section, int modifyId, int businessTypeId, const QString& companyForm)
{
    m_nNextPageId = 0;
    const int count = section->GetChildCount();
    if (count == 0) {
        m_nNextPageId = 1;
        return true;
    }
    for (int i = 0; i < count; ++i) {
        XMLNode* child = section->GetChild(i);
        if (!child->IsElement() || child->GetName() != QStringLiteral("PageData"))
            return false;
    }
    XMLTree& tree = Xml();
    for (int i = 0; i < count; ++i) {
        XMLNode* child = section->GetChild(i);
        std::int32_t pageNum = 0;
        std::int32_t pageId = 0;
        tree.GetAttributeInt(child, u"PageNum", pageNum);
        tree.GetAttributeInt(child, u"PageId", pageId);
        // A page of no template page, or a PageId used twice, makes the data unreadable.
        if (pageNum < 1 || pageNum > std::int32_t(m_DesignerPages.size()) || pageId < 0 || pageId > 0xFFFF
            || m_PageById.contains(std::uint16_t(pageId)))
            return false;
        m_nNextPageId = std::max(m_nNextPageId, std::uint16_t(pageId));
        auto* page = new CDocPageSettings(std::uint16_t(pageId), pageNum - 1, *m_DesignerPages[size_t(pageNum - 1)], true);
        page->ReadPageData(child, m_bLegacy);
        if (page->m_bModified)
            SetModifiedFlag(true);
        if (pageNum == 1) {
            // The first page's "Modify" and "BusinessType" fields show the document's own values.
            if (CVyxCtrl* modify = modifyId >= 0 ? page->FindControlByID(std::uint16_t(modifyId)) : nullptr)
                modify->SetDefault(m_strModified);
            if (CVyxCtrl* form = businessTypeId >= 0 ? page->FindControlByID(std::uint16_t(businessTypeId)) : nullptr)
                form->SetDefault(companyForm);
        }
        // Company registrations: the VAT page's "d-pont-nev" box chain takes its state from its
        // own filing-XML value again.
        if (m_eFormDocType == kFormCompanyRegistration && page->m_strPageName == u"Áfa-nyilatkozat/c - h pontok")
            if (auto* box = dynamic_cast<CVyxCtrlCheck*>(page->FindControlByXmlName(QStringLiteral("d-pont-nev"))))
                box->SetStateFromText(box->FormatXmlValue(true), true);
    }
    ++m_nNextPageId;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page and company-form look-ups

// Company registrations: from the company-form box on, along its chain of connected boxes,
// each box is ticked (directly, nothing propagated) when its XmlTagValue starts with the same
// two characters as the company-form code.
void CKvrEditorDoc::TickCompanyForm(CDocPageSettings* page, const QString& businessType)
{
    CVyxCtrl* form = page->FindControlByXmlName(QStringLiteral("Cégforma"));
    if (!form)
        form = page->FindControlByXmlName(QStringLiteral("r1:Cégforma"));
    if (!form)
        return;
    const QString path = QStringLiteral("r1:CégformaMegnevezés");
    CKvrVyxCtrlNode* node = form->FindByXmlPath(path);
    auto* box = dynamic_cast<CVyxCtrlCheck*>(node);
    if (!box)
        box = dynamic_cast<CVyxCtrlCheck*>(page->FindControlByXmlName(path));
    const QString code = businessType.left(2);
    std::set<const CVyxCtrlCheck*> seen; // a chain that comes back on itself ends there
    while (box && seen.insert(box).second) {
        box->m_bChecked = code == box->m_strXmlTagValue.left(2);
        const std::uint16_t next = box->m_idConnected.ID();
        box = next ? dynamic_cast<CVyxCtrlCheck*>(page->FindControlByID(next)) : nullptr;
    }
}

CDocPageSettings* CKvrEditorDoc::GetPage(int& index)
{
    const std::vector<CDocPageSettings*>& pages = g_bDesignerMode ? m_DesignerPages : m_DocumentPages;
    if (pages.empty()) {
        m_nCurrentPage = index;
        return nullptr;
    }
    index = std::clamp(index, 0, int(pages.size()) - 1);
    m_nCurrentPage = index;
    return pages[size_t(index)];
}

int CKvrEditorDoc::GetPageIdxFromCmd(std::uint16_t pageId) const
{
    for (size_t i = 0; i < m_DocumentPages.size(); ++i)
        if (m_DocumentPages[i]->m_nPageId == pageId)
            return int(i);
    return -1;
}

bool CKvrEditorDoc::CompareCompanyForm(const XMLNode* node, const QString& formCode)
{
    if (!node)
        return false;
    // Reads only the element: callable without a form document (contract templates use it).
    static const XMLTree tree(nullptr, true);
    QString form;
    tree.GetAttribute(node, u"Cégforma", form);
    if (form == formCode)
        return true;
    XMLNode* dependent = nullptr;
    if (!form.startsWith(QStringLiteral("10")) || !formCode.startsWith(QStringLiteral("10"))
        || tree.FindNode(node, dependent, u"CégformátólFüggőAdatok") != 0 || !dependent)
        return false;
    bool closed = false;
    bool open = false;
    for (int i = 0; i < dependent->GetChildCount(); ++i) {
        const XMLNode* child = dependent->GetChild(i);
        if (!child->IsElement())
            continue;
        QString rovat;
        tree.GetAttribute(child, u"rovat", rovat);
        const int number = rovat.section(u'(', 0, 0).trimmed().toInt();
        closed = closed || number == 1 || number == 3;
        open = open || number == 4 || number == 8;
    }
    if (closed && open)
        return true;
    if (closed)
        form = QStringLiteral("10/Z");
    else if (open)
        form = QStringLiteral("10/Ny");
    return form == formCode;
}
