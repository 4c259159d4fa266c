// The pure parts of the page commands: signer certificates, picked addresses, button icons.

#include "pages/PageCommands.h"

#include "core/Base64.h"
#include "core/Folders.h"
#include "core/XMLTree.h"
#include "patterns/CRegSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr char16_t kPageCmdPemBegin[] = u"-----BEGIN CERTIFICATE-----";
constexpr char16_t kPageCmdPemEnd[] = u"-----END CERTIFICATE-----";
// Files above this size are no certificate (the largest real ones are a few kilobytes).
constexpr qint64 kPageCmdMaxCertBytes = 4 * 1024 * 1024;

QString PageCmdStripLineBreaks(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

// The size is tested before the read, so an oversized file is not loaded into memory. On false,
// bytes keeps its old content; an empty file gives true, and the caller has to reject it.
bool PageCmdReadBytes(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kPageCmdMaxCertBytes)
        return false;
    bytes = file.readAll();
    return true;
}

} // namespace

QString WrapPemCertificate(const QString& base64)
{
    return QString::fromUtf16(kPageCmdPemBegin) + base64 + QString::fromUtf16(kPageCmdPemEnd);
}

QString SignerCertErrorText()
{
    return QStringLiteral("A kijelölt fájl ebben a formátumban nem illeszthető bele a cégnyomtatványba aláíró "
                          "tanúsítványként!");
}

QString SignerCertErrorContent()
{
    return QStringLiteral("Exportálja ki az aláíró tanúsítványt az e-Szignó programból base64 formátumban!");
}

QString SignerCertQuestionText()
{
    return QStringLiteral("A kijelölt fájl formátuma nem felel meg a nyomtatvány előírásainak!\nKérjük, válasszon!");
}

QString SignerCertConvertButtonText()
{
    return QStringLiteral("Konvertálja át a kiválasztott fájlt az előírt formátumba\nA konvertálás saját "
                          "felelősségre történik!");
}

QString SignerCertStopButtonText()
{
    return QStringLiteral("Fejezze be az aktuális műveletet");
}

QString SignerCertDialogFilter()
{
    return QStringLiteral("Tanúsítvány fájlok (*.cer);;Tanúsítvány fájlok (*.es3);;Minden fájl (*)");
}

// pem is cleared first and filled just before Ok is returned, so after Stopped or Error it is
// empty. The suffix alone selects the XML branch; other files are tried as PEM text first and then
// as binary.
SignerCertResult ReadSignerCertificate(const QString& path, const SignerCertQuestion& askConvert, QString& pem)
{
    pem.clear();
    if (QFileInfo(path).suffix().compare(QStringLiteral("es3"), Qt::CaseInsensitive) == 0) {
        XMLTree tree;
        XMLNode* root = nullptr;
        if (tree.LoadFile(path, root) != 0 || !root)
            return SignerCertResult::Error;
        // The question comes before the certificate is looked for, so a user who agrees can still
        // get Error. A missing callback counts as a refusal. From here on, each way out has to
        // release the loaded tree.
        if (!askConvert || !askConvert()) {
            tree.DeleteNode(root);
            return SignerCertResult::Stopped;
        }
        // The signature may be the root itself or an element below it.
        const QString full = QStringLiteral("ds:Signature/ds:KeyInfo/ds:X509Data/ds:X509Certificate");
        XMLNode* cert = nullptr;
        // The search path starts below the root. When the root is the signature itself, the 13
        // characters of "ds:Signature/" are cut off, leaving
        // "ds:KeyInfo/ds:X509Data/ds:X509Certificate".
        if (root->GetName() == u"ds:Signature")
            tree.FindNode(root, cert, QStringView(full).mid(13));
        else
            tree.FindNode(root, cert, full);
        QString text;
        if (cert)
            tree.GetText(cert, text);
        // The text is taken out before the tree goes; afterwards cert serves just as a found or
        // not found flag and must not be followed.
        tree.DeleteNode(root);
        text = PageCmdStripLineBreaks(text).trimmed();
        if (!cert || text.isEmpty())
            return SignerCertResult::Error;
        pem = WrapPemCertificate(text);
        return SignerCertResult::Ok;
    }

    QByteArray bytes;
    if (!PageCmdReadBytes(path, bytes) || bytes.isEmpty())
        return SignerCertResult::Error;
    // Latin-1 turns each byte into one character, so binary content passes through here without a
    // decoding error. The match positions below count in this stripped text, not in bytes.
    const QString text = PageCmdStripLineBreaks(QString::fromLatin1(bytes));
    CRegSearch pattern(QStringLiteral("-----BEGIN CERTIFICATE-----[A-Za-z0-9+/=\\r\\n]+-----END CERTIFICATE-----"),
                       false);
    int start = -1;
    int end = -1;
    // The block has to begin at the first character: a single space before it makes start 1, and
    // the file goes on to the marker test. What follows the end line is dropped.
    if (pattern.Search(text, 0, int(text.size()), start, end, true, false) && start == 0) {
        pem = text.left(end);
        return SignerCertResult::Ok;
    }
    // The markers are looked for in the raw bytes. The first one found leads to a return, so the
    // question is put at most once.
    for (const char* marker : {"Qualified certificate", "Non-qualified certificate", "Qualified Operational CA"}) {
        if (!bytes.contains(marker))
            continue;
        if (!askConvert || !askConvert())
            return SignerCertResult::Stopped;
        // The untouched bytes are encoded, not text: the stripping above would have removed 0x0D
        // and 0x0A bytes that belong to the binary data.
        pem = WrapPemCertificate(QString::fromLatin1(Base64Coder::Encode(bytes)));
        return SignerCertResult::Ok;
    }
    return SignerCertResult::Error;
}

bool IsBareSignFileName(const QString& name)
{
    // Anchored on the whole text ("$" would let a final line break through).
    static const QRegularExpression bare(QRegularExpression::anchoredPattern(QStringLiteral("Sign[0-9]{1,9}\\.cer")));
    // "Sign1.cer" matches; "Sign.cer", "sign1.cer" and a name with ten digits do not. The pattern
    // leaves no room for a path separator.
    return bare.match(name).hasMatch();
}

bool IsSafeSignFileName(const QString& name, const QString& folder)
{
    // An empty folder is refused because QDir would take it as the current directory.
    if (!IsBareSignFileName(name) || folder.isEmpty())
        return false;
    // A link at the name is refused: the certificate is written through the name.
    const QString path = QDir(folder).filePath(name);
    return IsPathInFolder(path, folder) && !QFileInfo(path).isSymLink();
}

// The name is checked here again, so callers need not have done it. QSaveFile writes to a
// temporary file, and the old certificate is replaced only by a successful commit; a short write
// is cancelled before that.
bool WriteSignerCertificateFile(const QString& folder, const QString& name, const QString& text)
{
    if (!IsSafeSignFileName(name, folder))
        return false;
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toLatin1();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// With "1055 Budapest, Kossuth tér 1" and "budapest" the match is at 5, the rest is ", Kossuth tér
// 1" and the result "Kossuth tér 1". An empty settlement gives null, like one that is not found.
QString AddressRestAfterSettlement(const QString& address, const QString& settlement)
{
    if (settlement.isEmpty())
        return QString();
    const int at = address.indexOf(settlement, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString(); // null: the caller leaves the field as it is
    QString rest = address.mid(at + settlement.size());
    int i = 0;
    while (i < rest.size() && !rest.at(i).isLetterOrNumber())
        ++i;
    rest = rest.mid(i);
    // The literal is empty but not null, so the caller can tell "nothing follows the settlement"
    // from "settlement not found".
    return rest.isEmpty() ? QStringLiteral("") : rest;
}

QIcon LookupButtonIcon(int resource)
{
    // 221: a closed list (lines with a pointer down); 222: open (pointer up).
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 120));
    for (int y = 3; y <= 9; y += 3)
        p.drawLine(2, y, 9, y);
    p.setBrush(QColor(40, 40, 120));
    const QPolygonF down{QPointF(10, 10), QPointF(15, 10), QPointF(12.5, 14)};
    const QPolygonF up{QPointF(10, 14), QPointF(15, 14), QPointF(12.5, 10)};
    // A value other than 222 gets the downward pointer.
    p.drawPolygon(resource == 222 ? up : down);
    // Painting ends before the icon takes the pixmap, so no painter is active on it when it is
    // shared.
    p.end();
    QIcon icon(pm);
    return icon;
}
