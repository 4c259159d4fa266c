// Reading and writing the block-document container for both families; the probe of nonprofit
// forms.

#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockTreeDoc.h"

#include "core/GeneralHelpers.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Rijndael.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/ContainerKey.h"
#include "platform/DocExt.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Moves a block document between its in-memory trees and a zip archive whose XML entry is UTF-8
// text enciphered in 16-byte blocks. Saving builds the XML, enciphers it, packs it with the
// document ID and any kept metadata, and replaces the target. Loading runs the same steps
// backwards and puts its version questions before it fills the trees, the template first because
// data blocks refer to template blocks. The nonprofit probe shares the decipher and parse steps
// but builds no document, and a factory turns form codes into contract document classes.
const QString kBlockFileSettings = QStringLiteral("LocalSettings3");
const QString kBlockFileMessageBoxes = QStringLiteral("LocalSettings3\\MessageBox");
// Value name under which LoadVyx keeps the answer to its legal question; with another name, stored
// answers would be ignored and the question would come back.
const QString kBlockFileLegalAnswer = QStringLiteral("7ACB73C3-B625-4D88-BB6B-3BDA57B80464");
const QString kBlockFileBadFile = QStringLiteral("Hibás Szerződésminta fájl!");
const QString kBlockFileOpenError = QStringLiteral("Fájl megnyitási hiba");
const QString kBlockFileGoOn = QStringLiteral("Folytatja a beolvasást?");

// Parse and CreateNode hand out raw pointers that the caller owns; this frees the root on every
// early return.
struct BlockFileNodeDeleter
{
    void operator()(XMLNode* node) const { delete node; }
};
using BlockFileNode = std::unique_ptr<XMLNode, BlockFileNodeDeleter>;

// A failure while writing, reported under the kind of the library's exception.
struct BlockFileWriteError
{
    // The heading of the error box. The text below is its detail, and an empty one leaves the box
    // with the heading alone.
    QString kind;
    QString text;
};

// The answer carries both the button and the state of the tick box. The fallback answer is never
// ticked, so it can't be taken for a wish to remember it.
platform::TaskDialogAnswer BlockFileAsk(const QString& instruction, const QString& content, int icon, int buttons,
                                        const QString& verification = {})
{
    platform::TaskDialogParams params;
    params.mainInstruction = instruction;
    params.content = content;
    params.icon = icon;
    params.commonButtons = buttons;
    params.verificationText = verification;
    // Nobody to ask (no program services): the question counts as answered yes.
    return platform::ShowTaskDialog(std::move(params), {platform::IDYES, false});
}

void BlockFileError(const QString& instruction, const QString& content = {})
{
    BlockFileAsk(instruction, content, platform::TD_ERROR_ICON, platform::TDCBF_CLOSE_BUTTON);
}

// Anything but Yes, such as closing the box, counts as a refusal.
bool BlockFileQuestion(const QString& instruction)
{
    return BlockFileAsk(instruction, kBlockFileGoOn, platform::TD_WARNING_ICON,
                        platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON)
               .button == platform::IDYES;
}

// The program's version as the settings keep it ("Version"); empty when unknown.
QString BlockFileProgramVersion()
{
    platform::IAppServices* services = platform::AppServices();
    // An empty result has a meaning for the callers: loading skips its newer-program check, and
    // saving writes an empty "FilledWith".
    return services ? services->Profile().GetProfileString(kBlockFileSettings, QStringLiteral("Version")) : QString();
}

// The first entry whose name has the extension ".xml"; -1 when none.
int BlockFileXmlEntry(const CZipArchive& archive)
{
    for (int i = 0; i < archive.Count(); ++i) {
        // The lower-case copy lets "DOCUMENT.XML" match. Only the part from the last dot counts,
        // so "a.xml.bak" is passed over.
        const QString name = archive.GetFileName(i).toLower();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && QStringView(name).mid(dot) == u".xml")
            return i;
    }
    return -1;
}

// Parses the text with the translating block tree; null when it is no XML.
BlockFileNode BlockFileParse(const QString& text)
{
    XMLNode* root = nullptr;
    // A result of 0 means success. The root is deleted in case Parse set it before failing;
    // deleting null does nothing.
    if (text.isEmpty() || BlockXmlTree().Parse(text, root, {}, true) != 0) {
        delete root;
        return nullptr;
    }
    return BlockFileNode(root);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Encipherment and names

QByteArray blockfile::EncipherText(const QString& text, const QByteArray& key)
{
    QByteArray data = text.toUtf8();
    // The zero byte marks the end of the text for DecipherText and is always added before the
    // padding. A text of 20 bytes becomes 21, and (21 + 15) / 16 * 16 gives 32, so 11 more zeros
    // follow. A text of 15 bytes fills one block exactly, while one of 16 bytes needs two.
    data.append('\0');
    const qsizetype padded = (data.size() + 15) / 16 * 16;
    data.append(QByteArray(padded - data.size(), '\0'));
    CRijndael cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.constData()), nullptr, int(key.size()), 16);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    cipher.Encrypt(bytes, bytes, std::size_t(data.size()), CRijndael::ECB);
    return data;
}

QString blockfile::DecipherText(const QByteArray& entry, const QByteArray& key)
{
    QByteArray data = entry;
    // Deciphering needs whole 16-byte blocks and a 16-byte key. Otherwise the bytes are read as
    // plain text: an entry of 40 bytes leaves a remainder of 8 and is taken as it stands.
    if (!data.isEmpty() && data.size() % 16 == 0 && key.size() == 16) {
        CRijndael cipher;
        cipher.SetKey(reinterpret_cast<const unsigned char*>(key.constData()), nullptr, 16, 16);
        auto* bytes = reinterpret_cast<unsigned char*>(data.data());
        cipher.Decrypt(bytes, bytes, std::size_t(data.size()), CRijndael::ECB);
    }
    // Cuts off the terminator and the padding that EncipherText added. Text without a zero byte is
    // kept whole.
    const qsizetype end = data.indexOf('\0');
    if (end >= 0)
        data.truncate(end);
    return QString::fromUtf8(data);
}

// Reduces a stored name to the bare one used when saving again: "Dir\[x]Document.XML" becomes
// "document.xml". A missing separator or bracket gives -1 + 1 = 0, which keeps the name whole.
QString blockfile::XmlEntryNameOf(const QString& archiveName)
{
    QString name = archiveName.toLower();
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    return name.mid(name.lastIndexOf(u']') + 1);
}

QString blockfile::VyxTargetOf(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const qsizetype dot = clean.lastIndexOf(u'.');
    // A dot counts as the start of an extension only after at least one character of the file
    // name. So "/a/b.vyx2" becomes "/a/b.vyx", while "/a/.b" and "/a.d/b" have ".vyx" appended.
    if (dot > slash + 1)
        return clean.left(dot + 1) + QStringLiteral("vyx");
    return clean + QStringLiteral(".vyx");
}

// ---------------------------------------------------------------------------------------------
// Writing

QString CBlockTreeDoc::BuildDocumentText()
{
    const XMLTree& tree = BlockXmlTree();
    BlockFileNode document(tree.CreateNode(QStringLiteral("Document")));
    // Building the text also changes the document: the version of the running program replaces the
    // one read from the file.
    m_strFilledWith = BlockFileProgramVersion();
    tree.SetAttribute(document.get(), u"Created", m_strCreated);
    tree.SetAttribute(document.get(), u"Version", m_strVersion);
    tree.SetAttribute(document.get(), u"DocType", m_strDocType);
    tree.SetAttribute(document.get(), u"BusinessType", m_strBusinessType);
    tree.SetAttribute(document.get(), u"FilledWith", m_strFilledWith);
    // LoadVyx reads these six names back. A name changed on one side only would leave that member
    // at its earlier value without any error.
    const std::pair<const char16_t*, float> page[] = {
        {u"PaperHeight", m_PaperHeight}, {u"PaperWidth", m_PaperWidth},   {u"LeftMargin", m_LeftMargin},
        {u"TopMargin", m_TopMargin},     {u"RightMargin", m_RightMargin}, {u"BottomMargin", m_BottomMargin},
    };
    for (const auto& [name, value] : page)
        tree.SetAttributeDouble(document.get(), name, u"%f", double(value));

    // "Template" and "Data" are written even when their tree yields no block. LoadVyx fails
    // without the first and clears the document without the second.
    XMLNode* templ = document->AppendChild(tree.CreateNode(QStringLiteral("Template")));
    if (XMLNode* block = GetXMLFromTemplate(nullptr))
        templ->AppendChild(block);
    XMLNode* data = document->AppendChild(tree.CreateNode(QStringLiteral("Data")));
    if (XMLNode* block = GetXMLFromData(nullptr))
        data->AppendChild(block);

    QString text;
    // The declared encoding has to agree with EncipherText, which converts the text to UTF-8.
    tree.ToString(document.get(), text, {}, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0);
    return text;
}

bool CBlockTreeDoc::SaveVyx2(const QString& path)
{
    CTraceScope scope(TraceName(u"SaveVyx2"), u"Params: %s", path);
    platform::IAppServices* services = platform::AppServices();
    if (services)
        services->SetWaitCursor(true);
    // The file written may differ from the path asked for, since the extension is always replaced
    // by "vyx".
    const QString target = blockfile::VyxTargetOf(path);
    try {
        const QByteArray entry = blockfile::EncipherText(BuildDocumentText(), platform::BlockDocumentKey());
        CZipWriter writer(platform::ContainerObfuscation());
        writer.SetLevel(CZipWriter::kLevelDefault);
        writer.SetTime(QDateTime::currentDateTime());
        // Reuses the entry name found on loading. A name set elsewhere must still end in ".xml",
        // or BlockFileXmlEntry will not find the entry again.
        writer.Add(m_strXmlEntry.isEmpty() ? QStringLiteral("document.xml") : m_strXmlEntry, entry);
        // Without metadata no entry is written, and the probe then leaves its caller's package
        // untouched.
        if (!m_MetaData.isEmpty())
            writer.Add(QStringLiteral("Meta.data"), m_MetaData);
        writer.Add(QStringLiteral("KvrDocID.txt"), platform::WideToCp1250(m_strDocId));
        const QByteArray archive = writer.Finish();

        // Written beside the target and renamed over it, so a failure leaves the old file whole
        // and a link at the name is never written through; an existing target keeps its mode and
        // becomes writable for its owner.
        QString error;
        if (!WriteFileSafely(target, archive, error)) {
            // The refusal of a link is already a full message, so it becomes the heading itself;
            // other failures appear as detail under a kind.
            if (error == LinkRefusedMessage())
                throw BlockFileWriteError{error, {}};
            throw BlockFileWriteError{QStringLiteral("CFileException"), error};
        }
    } catch (const CZipException& error) {
        // The wait cursor is taken back before the error box opens, so the user doesn't face the
        // box with a busy cursor.
        if (services)
            services->SetWaitCursor(false);
        BlockFileError(QStringLiteral("CZipException"), QStringLiteral("'%1' Error detected").arg(error.Message()));
        return false;
    } catch (const BlockFileWriteError& error) {
        if (services)
            services->SetWaitCursor(false);
        BlockFileError(error.kind, error.text.isEmpty() ? QString() : QStringLiteral("'%1' Error detected").arg(error.text));
        return false;
    }
    if (services)
        services->SetWaitCursor(false);
    // Reached only after a successful write, so a failed save leaves the document marked as
    // changed.
    SetModifiedFlag(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool CBlockTreeDoc::LoadVyx(const QString& path, bool messages)
{
    CTraceScope scope(TraceName(u"LoadVyx"), u"Params: %s", path);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        if (messages)
            BlockFileError(kBlockFileOpenError, QStringLiteral("A(z) \"%1\" fájl nem nyitható meg.").arg(path));
        return false;
    }
    SetModifiedFlag(false);
    // Set before the content is read, so each early return below has to clear it again.
    m_bLoaded = true;

    QByteArray entry;
    QByteArray docId;
    bool hasDocId = false;
    try {
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        // Turned into an exception so that a file that is no archive takes the same way out as a
        // failing extraction.
        if (!archive.OpenFile(path))
            throw CZipException(QStringLiteral("ZIP: not an archive"));
        const int index = BlockFileXmlEntry(archive);
        if (index < 0) {
            m_bLoaded = false;
            return false;
        }
        m_strXmlEntry = blockfile::XmlEntryNameOf(archive.GetFileName(index));
        archive.ExtractToMemory(index, entry, blockfile::kMaxXmlEntryBytes);
        const int idIndex = archive.FindFile(QStringLiteral("KvrDocID.txt"));
        if (idIndex >= 0) {
            archive.ExtractToMemory(idIndex, docId, 4096);
            // Tells an empty ID entry, which empties the member, from a missing one, which leaves
            // it alone. The member itself is set only after the XML has proved usable.
            hasDocId = true;
        }
    } catch (const CZipException&) {
        m_bLoaded = false;
        if (messages)
            BlockFileError(kBlockFileOpenError);
        return false;
    }

    BlockFileNode root;
    try {
        // An exception while deciphering or parsing ends like text that is no XML: the root stays
        // null and the check below refuses the file.
        root = BlockFileParse(blockfile::DecipherText(entry, platform::BlockDocumentKey()));
    } catch (const std::exception&) {
        root.reset();
    }
    entry.clear();
    if (!root || !root->IsElement() || root->GetName() != u"Document") {
        if (messages)
            BlockFileError(kBlockFileBadFile);
        m_bLoaded = false;
        return false;
    }
    if (hasDocId)
        m_strDocId = platform::Cp1250ToWide(docId);

    // Without a widget application this call does nothing, and loading goes on without windows.
    CreateTreeWindows();
    const XMLTree& tree = BlockXmlTree();
    QString value;
    const std::pair<const char16_t*, QString*> kept[] = {
        {u"Created", &m_strCreated},
        {u"Version", &m_strVersion},
        {u"DocType", &m_strDocType},
        {u"BusinessType", &m_strBusinessType},
    };
    // The member may still hold a version from before this load, so its presence in this file is
    // noted separately; a file without one always counts as outdated.
    bool hasVersion = false;
    for (const auto& [name, field] : kept)
        if (tree.GetAttribute(root.get(), name, value) == 0) {
            *field = value;
            hasVersion = hasVersion || field == &m_strVersion;
        }

    if (tree.GetAttribute(root.get(), u"FilledWith", value) == 0) {
        m_strFilledWith = value;
        const QString own = BlockFileProgramVersion();
        // A positive result means the file was filled in by a newer program. With messages off
        // nobody can agree to go on, so such a file is refused.
        if (!own.isEmpty() && CompareVersions(m_strFilledWith, own) > 0) {
            if (!messages
                || !BlockFileQuestion(QStringLiteral("Az adatfájl a program egy újabb verziójával lett kitöltve, "
                                                     "ezért nem biztos, hogy a dokumentum helyesen jelenik meg!"))) {
                m_bLoaded = false;
                return false;
            }
        }
    }

    // Content older than the family's gate: asked with a remembered answer (also without
    // messages); a ticked box stores the answer negated, and a stored "No" refuses silently.
    if (!hasVersion || m_strVersion.isEmpty() || CompareVersions(m_strVersion, VersionGate()) < 0) {
        platform::IAppServices* services = platform::AppServices();
        const int remembered =
            services ? services->Profile().GetProfileInt(kBlockFileMessageBoxes, kBlockFileLegalAnswer, 6) : 6;
        // With the Windows values 6 for Yes and 7 for No, an unticked answer is stored as 6 or 7
        // and a ticked one as -6 or -7. Here -7 refuses at once, -6 passes both tests and loads
        // without a question, and positive values, including the default 6, ask again.
        if (remembered == -platform::IDNO) {
            m_bLoaded = false;
            return false;
        }
        if (remembered >= 0 && services) {
            const platform::TaskDialogAnswer answer = BlockFileAsk(
                QStringLiteral("A dokumentum a hatályos jogszabályok alapján nem használható fel!"), kBlockFileGoOn,
                platform::TD_WARNING_ICON, platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON,
                QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
            // Closing the box counts as No; with the box ticked, that refusal is remembered too.
            const int button = answer.button == platform::IDYES ? platform::IDYES : platform::IDNO;
            services->Profile().WriteProfileInt(kBlockFileMessageBoxes, kBlockFileLegalAnswer,
                                                answer.verificationChecked ? -button : button);
            if (button == platform::IDNO) {
                m_bLoaded = false;
                return false;
            }
        }
    }

    // The two arrays are paired by index, so their order must stay the same. A missing attribute
    // keeps the member's present value.
    float* const pageFields[] = {&m_PaperHeight, &m_PaperWidth, &m_LeftMargin,
                                 &m_TopMargin,   &m_RightMargin, &m_BottomMargin};
    const char16_t* const pageNames[] = {u"PaperHeight", u"PaperWidth", u"LeftMargin",
                                         u"TopMargin",   u"RightMargin", u"BottomMargin"};
    for (int i = 0; i < 6; ++i) {
        double number = 0;
        if (tree.GetAttributeDouble(root.get(), pageNames[i], number) == 0)
            *pageFields[i] = float(number);
    }

    XMLNode* templ = nullptr;
    tree.FindNode(root.get(), templ, u"Template");
    bool result = templ && LoadTemplateFromXML(templ);
    if (result) {
        XMLNode* data = nullptr;
        // A file with a template but no "Data" is still a successful load; only the document's
        // content is cleared.
        if (tree.FindNode(root.get(), data, u"Data") != 0 || !data) {
            OnDeleteWholeDocument();
        } else {
            result = LoadDataFromXML(data);
            // The sum is made in 64 bits, so a 32-bit counter at its maximum can't overflow here.
            SetLastBlockID(qint64(m_nLastBlockID) + 1);
        }
    }
    // The template and data nodes belong to this tree, so no pointer to them may be used from here
    // on.
    root.reset();
    // A tree the loaders refuse (a broken template, a data block without its template, a
    // duplicate ID) is a bad file like one that does not parse.
    if (!result && messages)
        BlockFileError(kBlockFileBadFile);

    // Also runs after a failed load, so each step checks for null. The root path is the template
    // name of the first block under the root plus a slash: "Adatok" gives "Adatok/".
    if (HBLOCKITEM top = m_BlockTree.GetRootItem()) {
        m_BlockTree.Expand(top, true);
        if (HBLOCKITEM first = m_BlockTree.GetChildItem(top)) {
            m_BlockTree.Expand(first, true);
            if (const CDataBlock* block = GetBlockFromItem(first); block && block->Template)
                m_strRootPath = block->Template->Name + u'/';
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// The nonprofit probe

bool GetNonprofitDocType(CZipArchive& archive, int& kind, QByteArray* package, int& formCode, QString& version)
{
    // Maps the exact "DocType" text to the form code. A missing attribute leaves the text empty,
    // which isn't in the table, so the archive is refused.
    static const QHash<QString, int> kNonprofitTypes{{QStringLiteral("Nonprofit nyomtatvány"), 23}};
    try {
        // The archive must already be open and have its password set, since the probe does
        // neither.
        const std::vector<int> matches = archive.FindMatches(QStringLiteral("*.xml"));
        if (matches.empty())
            return false;
        QByteArray entry;
        archive.ExtractToMemory(matches.front(), entry, blockfile::kMaxXmlEntryBytes);
        BlockFileNode root = BlockFileParse(blockfile::DecipherText(entry, platform::BlockDocumentKey()));
        if (!root)
            return false;
        const XMLTree& tree = BlockXmlTree();
        QString docType;
        tree.GetAttribute(root.get(), u"DocType", docType);
        const auto found = kNonprofitTypes.constFind(docType);
        if (found == kNonprofitTypes.constEnd())
            return false;
        QString found_version;
        // "OrigVersion" takes precedence over "Version"; with neither, the reported version is
        // empty.
        if (tree.GetAttribute(root.get(), u"OrigVersion", found_version) != 0)
            tree.GetAttribute(root.get(), u"Version", found_version);
        // The outputs are first written here, so a refusal above leaves the caller's values alone.
        // They are meant to be read only after a true result.
        kind = eDocExtNonprofitNyomtatvany;
        formCode = found.value();
        version = found_version;
        if (package) {
            const int meta = archive.FindFile(QStringLiteral("Meta.data"));
            if (meta >= 0)
                archive.ExtractToMemory(meta, *package, blockfile::kMaxXmlEntryBytes);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// OnSaveDocument compares this with the kind of the chosen extension, so each family writes only
// its own extension besides "vyx".
int CSzerzodesmintaDoc::OwnFileKind() const { return eDocExtSzerzodesminta; }
int CNonprofitNyomtatvanyDoc::OwnFileKind() const { return eDocExtNonprofitNyomtatvany; }

// Never returns null: a code outside 14 to 22 gets the general contract class.
std::unique_ptr<CSzerzodesmintaDoc> CreateSzerzodesmintaDoc(int formCode)
{
    switch (formCode) {
    case 14: return std::make_unique<CBtSzerzodesmintaDoc>();
    case 15: return std::make_unique<CEcSzerzodesmintaDoc>();
    case 16: return std::make_unique<CEkftSzerzodesmintaDoc>();
    case 17: return std::make_unique<CEzrtSzerzodesmintaDoc>();
    case 18: return std::make_unique<CKftSzerzodesmintaDoc>();
    case 19: return std::make_unique<CKktSzerzodesmintaDoc>();
    case 20: return std::make_unique<CZrtSzerzodesmintaDoc>();
    case 21: return std::make_unique<CEviSzerzodesmintaDoc>();
    case 22: return std::make_unique<CViSzerzodesmintaDoc>();
    default: return std::make_unique<CSzerzodesmintaDoc>();
    }
}
