/*
 * Reads and changes a few settings of a .docx package: custom properties, the read-only
 * recommendation and header or footer references. The writers load every entry into memory with
 * DocxReadAll, edit the parts concerned and pack the whole package again with DocxWriteAll, so an
 * error on the way leaves the file as it was. A part that is added also needs its content type and
 * a relationship, which DocxEnsureEntry inserts if they are not there. Edits work either token by
 * token or on the decoded text, at offsets taken from an XML reader.
 */
#include "integrations/word/DocxProperties.h"

#include "core/KestrinFileSystem/CTargetFile.h"
#include "platform/ZipArchive.h"

#include <QDateTime>
#include <functional>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Part names are written as the zip archive has them, without a leading slash. The content types
// part does use one, so comparisons there put a slash in front.
const QString kDocxCustomPart = QStringLiteral("docProps/custom.xml");
const QString kDocxContentTypes = QStringLiteral("[Content_Types].xml");
const QString kDocxRels = QStringLiteral("_rels/.rels");
const QString kDocxCustomNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/custom-properties");
const QString kDocxVtNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
const QString kDocxCustomType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.custom-properties+xml");
const QString kDocxCustomRel =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties");
// The format id every user-defined property carries.
const QString kDocxUserFmtId = QStringLiteral("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");

QString DocxBadPart(const QString& part, const QXmlStreamReader& reader)
{
    return QStringLiteral("A dokumentum \"%1\" része hibás: %2 (%3. sor)")
        .arg(part, reader.errorString())
        .arg(reader.lineNumber());
}

// One pass over the property part: whether the property is there and the largest "pid".
bool DocxScanCustom(const QByteArray& xml, const QString& name, bool& found, int& maxPid, QString* value,
                    QString& error)
{
    QXmlStreamReader reader(xml);
    // Starting maxPid at 1 makes the first number handed out 2, because property ids 0 and 1 are
    // reserved.
    found = false;
    maxPid = 1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("property"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // A missing or unreadable pid converts to 0 and so never raises the maximum. With pids 2,
        // 5 and 3 the result is 5, and a new property gets 6.
        maxPid = std::max(maxPid, attributes.value(QLatin1String("pid")).toInt());
        // The scan goes on after a match because a later property may have the larger pid; only
        // the first property of that name gives the value.
        if (found || attributes.value(QLatin1String("name")) != name)
            continue;
        found = true;
        // The value is the text of the property's one child (vt:lpwstr, vt:i4 …).
        while (reader.readNextStartElement()) {
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            // The first text that is not empty is kept, so the caller must pass in an empty
            // string.
            if (value && value->isEmpty())
                *value = text;
        }
    }
    if (reader.hasError()) {
        error = DocxBadPart(kDocxCustomPart, reader);
        return false;
    }
    return true;
}

void DocxWriteProperty(QXmlStreamWriter& writer, const QString& name, const QString& value, int pid)
{
    // The elements are written by namespace, not by prefix, so the writer uses whatever prefixes
    // the surrounding part has declared. The value is stored as a string whatever it holds.
    writer.writeStartElement(kDocxCustomNs, QStringLiteral("property"));
    writer.writeAttribute(QStringLiteral("fmtid"), kDocxUserFmtId);
    writer.writeAttribute(QStringLiteral("pid"), QString::number(pid));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeTextElement(kDocxVtNs, QStringLiteral("lpwstr"), value);
    writer.writeEndElement();
}

// The property part with the property set: copied token by token, the property's value
// replaced, or the property appended at the end of the root.
bool DocxRewriteCustom(const QByteArray& in, const QString& name, const QString& value, QByteArray& out,
                       QString& error)
{
    bool found = false;
    int maxPid = 1;
    // A separate pass comes first because the copy below may have to append the property, and by
    // then the largest pid must be known.
    if (!DocxScanCustom(in, name, found, maxPid, nullptr, error))
        return false;
    QXmlStreamReader reader(in);
    QXmlStreamWriter writer(&out);
    // The number of elements open in the copy; 1 means that only the root is open.
    int depth = 0;
    int skipDepth = -1; // inside the replaced property: the depth of its children
    bool done = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // The old content is dropped here. After the property's start tag skipDepth is 0; a
        // child's start makes it 1 and its end takes it back to 0. The property's own end tag then
        // finds 0, is written out, and leaves skipDepth at -1, so copying resumes.
        if (skipDepth >= 0) {
            if (reader.isStartElement())
                ++skipDepth;
            else if (reader.isEndElement() && skipDepth-- == 0) {
                writer.writeEndElement();
                --depth;
            }
            continue;
        }
        if (reader.isStartElement() && !done && reader.name() == QLatin1String("property") &&
            reader.attributes().value(QLatin1String("name")) == name) {
            // The start tag is copied as it stands, so the property keeps its pid and format id.
            // Only its value changes, and becomes a string even if it had another type.
            writer.writeCurrentToken(reader);
            ++depth;
            writer.writeTextElement(kDocxVtNs, QStringLiteral("lpwstr"), value);
            skipDepth = 0;
            done = true;
            continue;
        }
        // An end tag at depth 1 is the root's, the last place where a property can still be added.
        if (reader.isEndElement() && depth == 1 && !done) {
            DocxWriteProperty(writer, name, value, maxPid + 1);
            // Setting done keeps later properties of the same name from being replaced as well;
            // they are copied unchanged.
            done = true;
        }
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
        writer.writeCurrentToken(reader);
    }
    // Output may already have been written to out at this point, so the caller must not use it
    // after a failure.
    if (reader.hasError() || !done) {
        error = DocxBadPart(kDocxCustomPart, reader);
        return false;
    }
    return true;
}

QByteArray DocxNewCustom(const QString& name, const QString& value)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    // Both namespaces are declared before the first element, so they land on the root and the
    // property inside needs no declarations of its own.
    writer.writeNamespace(kDocxVtNs, QStringLiteral("vt"));
    writer.writeDefaultNamespace(kDocxCustomNs);
    writer.writeStartElement(kDocxCustomNs, QStringLiteral("Properties"));
    // A new part has no other properties, so its first one takes 2, the lowest id that is not
    // reserved.
    DocxWriteProperty(writer, name, value, 2);
    writer.writeEndElement();
    writer.writeEndDocument();
    return out;
}

// Inserts the element text before the closing tag of the root named rootName (any prefix),
// unless the test finds what it needs already. The part must be well-formed.
bool DocxEnsureEntry(QByteArray& part, const QString& partName, const QString& rootName,
                     const std::function<bool(QXmlStreamReader&)>& present,
                     const std::function<QString(QXmlStreamReader&)>& element, QString& error)
{
    QXmlStreamReader reader(part);
    bool has = false;
    QString insert;
    while (!reader.atEnd()) {
        reader.readNext();
        // The whole part is read even after a match, so that an error further on is still
        // reported.
        if (reader.isStartElement() && present(reader))
            has = true;
        if (reader.isStartElement()) {
            // The callback is asked about each start element, and the last text that is not empty
            // is used. The callers here answer only for the root and return an empty string
            // otherwise.
            const QString made = element(reader);
            if (!made.isEmpty())
                insert = made;
        }
    }
    if (reader.hasError()) {
        error = DocxBadPart(partName, reader);
        return false;
    }
    // The part is left byte for byte as it was when the entry exists, which makes repeated calls
    // harmless.
    if (has)
        return true;
    QString text = QString::fromUtf8(part);
    // The pattern allows a prefix before the name and white space after it, as XML does in a
    // closing tag.
    static const QRegularExpression close(QStringLiteral("</([A-Za-z_][\\w.-]*:)?%1\\s*>"));
    const QRegularExpression rootClose(close.pattern().arg(QRegularExpression::escape(rootName)));
    qsizetype at = -1;
    // The last match is taken, since the root is the element that closes last.
    for (auto it = rootClose.globalMatch(text); it.hasNext();)
        at = it.next().capturedStart();
    // A root written as a single empty element has no closing tag and ends here as an error, with
    // the part unchanged.
    if (at < 0) {
        error = QStringLiteral("A dokumentum \"%1\" része hibás.").arg(partName);
        return false;
    }
    text.insert(at, insert);
    part = text.toUtf8();
    return true;
}

const QString kDocxSettingsPart = QStringLiteral("word/settings.xml");
const QString kDocxDocumentRels = QStringLiteral("word/_rels/document.xml.rels");
const QString kDocxMainNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kDocxSettingsType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
const QString kDocxSettingsRel =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings");

bool DocxIsOn(QStringView value)
{
    // These are the spellings accepted as true. An absent attribute gives an empty view and counts
    // as off.
    return value == u"1" || value == u"true" || value == u"on";
}

// The settings part with w:writeProtection recommending read-only: an element already there gets
// its w:recommended set; else one is put first in the root, where the part's order wants it.
bool DocxRecommendReadOnly(QByteArray& part, QString& error)
{
    // Offsets below count the characters the reader decoded, which never include the mark.
    if (part.startsWith("\xEF\xBB\xBF"))
        part.remove(0, 3);
    QXmlStreamReader reader(part);
    QString prefix;
    // The three offsets stay at -1 until their element has been met, so they also tell whether it
    // was found.
    qint64 rootEnd = -1;
    qint64 protectionStart = -1;
    qint64 protectionEnd = -1;
    while (!reader.atEnd()) {
        // Taken before the next token is read, this marks where a start tag begins. After text the
        // reader may already be past the opening bracket; the edit below changes only attributes
        // and the tag's end, so it works either way.
        const qint64 before = reader.characterOffset();
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (rootEnd < 0) {
            // The root is checked before anything is changed, and one with another name or
            // namespace is refused.
            if (reader.namespaceUri() != kDocxMainNs || reader.name() != QLatin1String("settings")) {
                error = QStringLiteral("A dokumentum \"%1\" része hibás.").arg(kDocxSettingsPart);
                return false;
            }
            // The new markup must use the prefix that the root binds to the main namespace, which
            // need not be "w".
            prefix = reader.prefix().toString();
            rootEnd = reader.characterOffset();
        } else if (protectionStart < 0 && reader.namespaceUri() == kDocxMainNs &&
                   reader.name() == QLatin1String("writeProtection")) {
            protectionStart = before;
            protectionEnd = reader.characterOffset();
        }
    }
    if (reader.hasError() || rootEnd < 0) {
        error = DocxBadPart(kDocxSettingsPart, reader);
        return false;
    }
    const QString qualified = prefix.isEmpty() ? QString() : prefix + u':';
    // Offsets count characters of the decoded text.
    QString text = QString::fromUtf8(part);
    // Nothing was found, so the element goes right behind the root's start tag. With the prefix
    // "w" it is w:writeProtection with w:recommended="1".
    if (protectionStart < 0) {
        text.insert(rootEnd, QStringLiteral("<%1writeProtection %1recommended=\"1\"/>").arg(qualified));
    } else {
        QString tag = text.mid(protectionStart, protectionEnd - protectionStart);
        static const QRegularExpression recommended(QStringLiteral("\\s(?:[A-Za-z_][\\w.-]*:)?recommended\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
        // An old value is removed first, since the same attribute twice in one tag would make the
        // part malformed. Other attributes, such as those of a password, stay.
        tag.remove(recommended);
        // The attribute goes before the closing characters, two of them for an empty element and
        // one otherwise.
        const qsizetype close = tag.endsWith(QStringLiteral("/>")) ? tag.size() - 2 : tag.size() - 1;
        tag.insert(close, QStringLiteral(" %1recommended=\"1\"").arg(qualified));
        text.replace(protectionStart, protectionEnd - protectionStart, tag);
    }
    part = text.toUtf8();
    return true;
}

QByteArray DocxNewSettings()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                             "<w:writeProtection w:recommended=\"1\"/></w:settings>");
}

// One file of the package, unpacked. The vectors of these keep the order of the archive, and
// DocxWriteAll writes them in that order.
struct DocxEntry
{
    QString name;
    QByteArray data;
};

bool DocxReadAll(const QString& path, std::vector<DocxEntry>& entries, QString& error)
{
    CZipArchive archive;
    // Every Office package has a content types part, so a zip archive without one is turned away
    // here.
    if (!archive.OpenFile(path) || archive.FindFile(kDocxContentTypes) < 0) {
        error = QStringLiteral("A fájl nem olvasható Word (docx) dokumentum: %1").arg(path);
        return false;
    }
    try {
        for (int i = 0; i < archive.Count(); ++i) {
            DocxEntry entry{archive.GetFileName(i), {}};
            archive.ExtractToMemory(i, entry.data);
            entries.push_back(std::move(entry));
        }
    } catch (const CZipException& e) {
        // Entries read before the damaged one stay in the vector, so callers give up on false
        // instead of using it.
        error = QStringLiteral("A Word dokumentum sérült: %1").arg(e.Message());
        return false;
    }
    return true;
}

bool DocxWriteAll(const QString& path, const std::vector<DocxEntry>& entries, QString& error,
                  int level = CZipWriter::kLevelDefault)
{
    // The archive is built completely in memory first; if packing throws, the target file has not
    // been touched.
    QByteArray archive;
    try {
        CZipWriter writer({});
        writer.SetLevel(level);
        writer.SetTime(QDateTime::currentDateTime());
        for (const DocxEntry& entry : entries)
            writer.Add(entry.name, entry.data);
        archive = writer.Finish();
    } catch (const CZipException& e) {
        error = e.Message();
        return false;
    }
    QString reason;
    if (WriteFileSafely(path, archive, reason))
        return true;
    // The refusal of a link is passed on word for word, while other reasons are wrapped in a
    // message with the path.
    error = reason == LinkRefusedMessage() ? reason : QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, reason);
    return false;
}

} // namespace

bool ReadDocxReadOnlyRecommended(const QString& path, bool& recommended, QString& error)
{
    // A package without settings, or settings without the element, is a valid answer: not
    // recommended, and the function returns true.
    recommended = false;
    std::vector<DocxEntry> entries;
    if (!DocxReadAll(path, entries, error))
        return false;
    for (const DocxEntry& entry : entries) {
        if (entry.name != kDocxSettingsPart)
            continue;
        QXmlStreamReader reader(entry.data);
        while (!reader.atEnd()) {
            // The attribute is looked up by namespace, so the prefix used in the part does not
            // matter.
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.namespaceUri() == kDocxMainNs &&
                reader.name() == QLatin1String("writeProtection"))
                recommended = DocxIsOn(reader.attributes().value(kDocxMainNs, QStringLiteral("recommended")));
        }
        if (reader.hasError()) {
            error = DocxBadPart(kDocxSettingsPart, reader);
            return false;
        }
    }
    return true;
}

bool WriteDocxReadOnlyRecommended(const QString& path, QString& error)
{
    std::vector<DocxEntry> entries;
    if (!DocxReadAll(path, entries, error))
        return false;
    bool hasSettings = false;
    for (DocxEntry& entry : entries) {
        // Settings that are already in the package are edited in place, and the content types and
        // relationships are then left alone.
        if (entry.name == kDocxSettingsPart) {
            if (!DocxRecommendReadOnly(entry.data, error))
                return false;
            hasSettings = true;
        }
    }
    if (!hasSettings) {
        // A package without settings gets the part, its content type and its relationship.
        bool related = false;
        for (DocxEntry& entry : entries) {
            if (entry.name == kDocxContentTypes) {
                if (!DocxEnsureEntry(
                        entry.data, kDocxContentTypes, QStringLiteral("Types"),
                        [](QXmlStreamReader& r) {
                            // The test goes by part name, with the leading slash that content type
                            // entries use.
                            return r.name() == QLatin1String("Override") &&
                                   r.attributes().value(QLatin1String("PartName")) == u'/' + kDocxSettingsPart;
                        },
                        [](QXmlStreamReader& r) {
                            return r.name() == QLatin1String("Types")
                                       ? QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                                             .arg(kDocxSettingsPart, kDocxSettingsType)
                                       : QString();
                        },
                        error))
                    return false;
            } else if (entry.name == kDocxDocumentRels) {
                related = true;
                if (!DocxEnsureEntry(
                        entry.data, kDocxDocumentRels, QStringLiteral("Relationships"),
                        [](QXmlStreamReader& r) {
                            // The match is on the relationship type, so an existing settings
                            // relationship counts whatever its id or target.
                            return r.name() == QLatin1String("Relationship") &&
                                   r.attributes().value(QLatin1String("Type")) == kDocxSettingsRel;
                        },
                        [](QXmlStreamReader& r) {
                            // The target is relative to the folder of the document part:
                            // "settings.xml" seen from "word/" is word/settings.xml.
                            return r.name() == QLatin1String("Relationships")
                                       ? QStringLiteral("<Relationship Id=\"rIdKvrSettings\" Type=\"%1\" "
                                                        "Target=\"settings.xml\"/>")
                                             .arg(kDocxSettingsRel)
                                       : QString();
                        },
                        error))
                    return false;
            }
        }
        // New entries are added only after the loop, since push_back may move the vector's storage
        // and break the references the loop uses.
        if (!related)
            entries.push_back({kDocxDocumentRels,
                               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                              "relationships\"><Relationship Id=\"rIdKvrSettings\" Type=\"%1\" "
                                              "Target=\"settings.xml\"/></Relationships>")
                                   .arg(kDocxSettingsRel)
                                   .toUtf8()});
        entries.push_back({kDocxSettingsPart, DocxNewSettings()});
    }
    return DocxWriteAll(path, entries, error);
}

bool ReadDocxCustomProperty(const QString& path, const QString& name, QString& value, QString& error)
{
    // Clearing matters twice: DocxScanCustom fills only an empty string, and a missing property is
    // reported as success with an empty value.
    value.clear();
    CZipArchive archive;
    if (!archive.OpenFile(path) || archive.FindFile(kDocxContentTypes) < 0) {
        error = QStringLiteral("A fájl nem olvasható Word (docx) dokumentum: %1").arg(path);
        return false;
    }
    // Only this one part is unpacked, unlike in the writers, which need every entry to rebuild the
    // package.
    const int index = archive.FindFile(kDocxCustomPart);
    if (index < 0)
        return true;
    QByteArray xml;
    try {
        archive.ExtractToMemory(index, xml);
    } catch (const CZipException& e) {
        error = QStringLiteral("A Word dokumentum sérült: %1").arg(e.Message());
        return false;
    }
    bool found = false;
    int maxPid = 0;
    return DocxScanCustom(xml, name, found, maxPid, &value, error);
}

bool WriteDocxCustomProperty(const QString& path, const QString& name, const QString& value, QString& error)
{
    std::vector<DocxEntry> entries;
    if (!DocxReadAll(path, entries, error))
        return false;
    bool hasCustom = false;
    bool hasRels = false;
    for (DocxEntry& entry : entries) {
        if (entry.name == kDocxCustomPart) {
            QByteArray out;
            // The rewrite goes to a separate buffer because the old bytes are still being read
            // while the new ones are written.
            if (!DocxRewriteCustom(entry.data, name, value, out, error))
                return false;
            entry.data = out;
            hasCustom = true;
        } else if (entry.name == kDocxContentTypes) {
            // The content type is checked whether or not the property part exists, and the order
            // of the entries in the archive does not matter.
            if (!DocxEnsureEntry(
                    entry.data, kDocxContentTypes, QStringLiteral("Types"),
                    [](QXmlStreamReader& r) {
                        return r.name() == QLatin1String("Override") &&
                               r.attributes().value(QLatin1String("PartName")) == u'/' + kDocxCustomPart;
                    },
                    [](QXmlStreamReader& r) {
                        return r.name() == QLatin1String("Types")
                                   ? QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                                         .arg(kDocxCustomPart, kDocxCustomType)
                                   : QString();
                    },
                    error))
                return false;
        } else if (entry.name == kDocxRels) {
            hasRels = true;
        }
    }
    // Without package relationships the new part could not be reached, so this is an error.
    // Nothing has been written to the file yet.
    if (!hasRels) {
        error = QStringLiteral("A dokumentum \"%1\" része hiányzik.").arg(kDocxRels);
        return false;
    }
    for (DocxEntry& entry : entries) {
        if (entry.name != kDocxRels)
            continue;
        // A new relationship id that the package does not use yet.
        QSet<QString> ids;
        {
            QXmlStreamReader reader(entry.data);
            // All ids are gathered before one is chosen, because an id may occur only once in a
            // relationships part.
            while (!reader.atEnd())
                if (reader.readNext() == QXmlStreamReader::StartElement)
                    ids.insert(reader.attributes().value(QLatin1String("Id")).toString());
        }
        int n = 1;
        // If rIdKvr1 and rIdKvr2 are taken, the new id is rIdKvr3. The loop ends because the set
        // is finite.
        while (ids.contains(QStringLiteral("rIdKvr%1").arg(n)))
            ++n;
        const QString id = QStringLiteral("rIdKvr%1").arg(n);
        // When a relationship of this type is there already, the part stays as it is and the
        // chosen id goes unused.
        if (!DocxEnsureEntry(
                entry.data, kDocxRels, QStringLiteral("Relationships"),
                [](QXmlStreamReader& r) {
                    return r.name() == QLatin1String("Relationship") &&
                           r.attributes().value(QLatin1String("Type")) == kDocxCustomRel;
                },
                [&id](QXmlStreamReader& r) {
                    return r.name() == QLatin1String("Relationships")
                               ? QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                                     .arg(id, kDocxCustomRel, kDocxCustomPart)
                               : QString();
                },
                error))
            return false;
    }
    // Added last, so the entries vector does not grow while the loops above hold references into
    // it.
    if (!hasCustom)
        entries.push_back({kDocxCustomPart, DocxNewCustom(name, value)});
    return DocxWriteAll(path, entries, error);
}

namespace {

const QString kDocxStrictMainNs = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
// Compared as an ending, because the transitional and the strict form of the relationship type
// differ in what comes before it.
const QString kDocxOfficeDocumentRel = QStringLiteral("/officeDocument");

// The main part's name from the package relationships; "word/document.xml" when they name none.
QString DocxMainPartName(const std::vector<DocxEntry>& entries)
{
    for (const DocxEntry& entry : entries) {
        if (entry.name != kDocxRels)
            continue;
        QXmlStreamReader reader(entry.data);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement ||
                reader.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!attributes.value(QLatin1String("Type")).endsWith(kDocxOfficeDocumentRel))
                continue;
            QString target = attributes.value(QLatin1String("Target")).toString();
            // A target may be given from the package root, but archive names have no leading
            // slash: "/word/document.xml" becomes "word/document.xml".
            while (target.startsWith(u'/'))
                target.remove(0, 1);
            if (!target.isEmpty())
                return target;
        }
    }
    return QStringLiteral("word/document.xml");
}

// The main part without the named references. The elements are cut out of the text itself
// (offsets from the reader), so namespaces, markup-compatibility prefixes and everything else
// stay byte for byte.
bool DocxCutReferences(QByteArray& part, const QString& partName, bool headers, bool footers, QString& error)
{
    // Offsets count the characters the reader decoded, which never include the mark.
    if (part.startsWith("\xEF\xBB\xBF"))
        part.remove(0, 3);
    // Decoded from the same bytes the reader gets, after the mark is gone, so the reader's offsets
    // are valid positions in this text.
    const QString text = QString::fromUtf8(part);
    QXmlStreamReader reader(part);
    // Each pair holds the first character to remove and the one just after the last. Pairs are in
    // document order and cannot overlap, since a new cut starts only after the previous one has
    // ended.
    std::vector<std::pair<qint64, qint64>> cuts;
    qint64 cutStart = -1;
    int cutDepth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (cutStart >= 0) {
            // Elements inside the reference are counted so that only its own end tag, met at depth
            // 0, closes the cut.
            if (reader.isStartElement())
                ++cutDepth;
            else if (reader.isEndElement() && cutDepth-- == 0) {
                cuts.emplace_back(cutStart, reader.characterOffset());
                cutStart = -1;
            }
            continue;
        }
        if (!reader.isStartElement())
            continue;
        // Documents in the transitional and in the strict format use different main namespaces,
        // and the references are recognised in both.
        if (reader.namespaceUri() != kDocxMainNs && reader.namespaceUri() != kDocxStrictMainNs)
            continue;
        if ((headers && reader.name() == QLatin1String("headerReference")) ||
            (footers && reader.name() == QLatin1String("footerReference"))) {
            // The reader has read past the start tag (and, after text, past its '<'): the tag
            // begins at the last '<' before its end, as no attribute value holds one.
            cutStart = text.lastIndexOf(u'<', reader.characterOffset() - 1);
            cutDepth = 0;
        }
    }
    if (reader.hasError()) {
        error = DocxBadPart(partName, reader);
        return false;
    }
    if (cuts.empty())
        return true;
    QString cut = text;
    // Cutting from the back keeps the earlier offsets valid: with cuts at 100 to 150 and 200 to
    // 260, removing the second first leaves the first where it was.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
        cut.remove(it->first, it->second - it->first);
    part = cut.toUtf8();
    return true;
}

} // namespace

bool RemoveDocxHeaderFooterReferences(const QString& path, bool headers, bool footers, QString& error)
{
    std::vector<DocxEntry> entries;
    if (!DocxReadAll(path, entries, error))
        return false;
    // The part is looked up through the relationships because a package may give its main document
    // another name.
    const QString mainPart = DocxMainPartName(entries);
    const auto main = std::find_if(entries.begin(), entries.end(),
                                   [&mainPart](const DocxEntry& entry) { return entry.name == mainPart; });
    if (main == entries.end()) {
        error = QStringLiteral("A dokumentum \"%1\" része hiányzik.").arg(mainPart);
        return false;
    }
    // This copy shares its data with the entry until the entry is changed, so keeping it for the
    // comparison costs little.
    const QByteArray before = main->data;
    // Only the references in the main part go; the header and footer parts and their relationships
    // stay in the package.
    if (!DocxCutReferences(main->data, mainPart, headers, footers, error))
        return false;
    // With nothing cut, the file is not written at all and keeps its bytes.
    if (main->data == before)
        return true;
    // A copy the converter reads once: stored as it is rather than packed again.
    return DocxWriteAll(path, entries, error, 0);
}
