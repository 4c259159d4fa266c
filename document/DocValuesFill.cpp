// Filling any form document from the automation host's values: element paths named by the
// controls' OmbrelName, the lawyer's address joined from its parts, the bar chamber's address
// looked up by its name, and a legal representative handed over with the values.

#include "document/KvrEditorDoc.h"

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"
#include "patterns/TaggedAddress.h"

#include <QXmlStreamReader>

#include <memory>

namespace {

// The eleven address parts of the values, in the order they are joined.
const char16_t* const kValuesAddressPaths[] = {
    u"UGYVED/ORSZAG", u"UGYVED/IRSZ",     u"UGYVED/VAROS",     u"UGYVED/KER", u"UGYVED/KOZTERULET", u"UGYVED/JELLEG",
    u"UGYVED/HAZSZAM", u"UGYVED/EPULET", u"UGYVED/LEPCSOHAZ", u"UGYVED/SZINT", u"UGYVED/AJTO",
};

// Why a values text did not parse, for the trace: the reader's message with its place.
QString ValuesParseReason(const QString& values)
{
    QXmlStreamReader reader(values);
    bool hasRoot = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            hasRoot = true;
    }
    if (reader.hasError())
        return QStringLiteral("%1 (line %2, column %3)")
            .arg(reader.errorString(), QString::number(reader.lineNumber()), QString::number(reader.columnNumber()));
    return hasRoot ? QStringLiteral("not well-formed") : QStringLiteral("no root element");
}

// The values' line breaks inside element texts as character references: the document's tree
// takes a raw line break in a text for layout and drops it, while a typed break is kept. Breaks
// inside tags, comments and sections and in blank runs between elements stay as they are.
QString ValuesKeepLineBreaks(const QString& values)
{
    QString out;
    out.reserve(values.size());
    qsizetype p = 0;
    const qsizetype n = values.size();
    while (p < n) {
        if (values[p] == u'<') {
            // Markup up to its end: a comment, a CDATA section, a declaration or a tag.
            QStringView closing = u">";
            if (values.mid(p, 4) == u"<!--")
                closing = u"-->";
            else if (values.mid(p, 9) == u"<![CDATA[")
                closing = u"]]>";
            const qsizetype end = values.indexOf(closing, p + 1);
            const qsizetype stop = end < 0 ? n : end + closing.size();
            out += QStringView(values).mid(p, stop - p);
            p = stop;
            continue;
        }
        qsizetype end = values.indexOf(u'<', p);
        if (end < 0)
            end = n;
        const QStringView run = QStringView(values).mid(p, end - p);
        if (run.trimmed().isEmpty()) {
            out += run;
        } else {
            for (qsizetype i = 0; i < run.size(); ++i) {
                if (run[i] == u'\r') {
                    out += QStringLiteral("&#10;");
                    if (i + 1 < run.size() && run[i + 1] == u'\n')
                        ++i;
                } else if (run[i] == u'\n') {
                    out += QStringLiteral("&#10;");
                } else {
                    out += run[i];
                }
            }
        }
        p = end;
    }
    return out;
}

} // namespace

CKvrEditorDoc::ValuesServices& CKvrEditorDoc::HostValuesServices()
{
    static ValuesServices services;
    return services;
}

void CKvrEditorDoc::SetHostValuesServices(ValuesServices services)
{
    HostValuesServices() = std::move(services);
}

QString CKvrEditorDoc::JoinLawyerAddress(const QStringList& parts)
{
    // Each piece only when its part is not empty.
    static const struct
    {
        const char16_t* before;
        const char16_t* after;
    } pieces[] = {
        {u"", u"-"}, {u"", u" "}, {u"", u""}, {u" ", u". ker."}, {u" ", u""}, {u" ", u""},
        {u" ", u"."}, {u" ", u" ép."}, {u" ", u" lh."}, {u" ", u" em."}, {u" ", u""},
    };
    constexpr int kFloor = 9;
    QString address;
    for (int i = 0; i < 11 && i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty())
            continue;
        QStringView after(pieces[i].after);
        // A floor word takes its dot or nothing in place of " em." ("fszt.", "földszint"), as in
        // the one-line addresses of the contracts.
        if (i == kFloor) {
            const FloorEnding ending = FloorEndingOf(part);
            if (ending != FloorEnding::Level)
                after = ending == FloorEnding::Dot ? u"." : u"";
        }
        // A part that ends with "." takes no second one ("12." and "V. ker.").
        address += QStringView(pieces[i].before);
        address += part;
        address += after.mid(SuffixStart(part, after));
    }
    return address;
}

bool CKvrEditorDoc::FillFromValuesXml(const QString& values)
{
    CTraceScope scope(u"CKvrEditorDoc::FillFromValuesXml");
    XMLTree& tree = Xml();
    XMLNode* parsed = nullptr;
    if (tree.Parse(ValuesKeepLineBreaks(values), parsed) != 0 || !parsed) {
        tree.DeleteNode(parsed);
        TracePrint(u"Values not filled: %s", ValuesParseReason(values));
        return false;
    }
    const std::unique_ptr<XMLNode> root(parsed);

    QStringList parts;
    for (const char16_t* path : kValuesAddressPaths) {
        QString part;
        tree.GetPathText(root.get(), part, QStringView(path));
        parts.append(part);
    }
    const QString address = JoinLawyerAddress(parts);

    ValuesServices& services = HostValuesServices();
    if (XMLNode* representative = KvrNodeFindChildElement(root.get(), u"JogiKépviselőAdatai"))
        if (services.addRepresentative)
            services.addRepresentative(tree, representative);

    QString chamberName;
    tree.GetPathText(root.get(), chamberName, u"UGYVED/KAMARA");
    for (CDocPageSettings* page : m_DocumentPages) {
        if (!page)
            continue;
        const std::vector<CVyxCtrl*> controls = page->m_Controls;
        for (CVyxCtrl* control : controls) {
            const QString& path = control->m_strOmbrelName;
            if (path.isEmpty())
                continue;
            QString value;
            bool fullValue = false;
            if (path == u"UGYVED/KAMARA_CIM") {
                // Only one chamber of that name gives an address.
                const QStringList found =
                    services.chamberAddresses && !chamberName.isEmpty() ? services.chamberAddresses(chamberName)
                                                                        : QStringList();
                if (found.size() != 1)
                    continue;
                value = found.front();
                fullValue = true;
            } else if (path == u"UGYVED/CIM") {
                value = address;
                fullValue = true;
            }
            XMLNode* element = nullptr;
            if (tree.FindNode(root.get(), element, path) == 0 && element) {
                switch (control->m_nType) {
                case kVyxEdit:
                case kVyxMultiEdit:
                case kVyxDate:
                    control->SetFromXML(tree, element);
                    break;
                case kVyxCheck: {
                    QString text;
                    tree.GetText(element, text);
                    if (auto* check = dynamic_cast<CVyxCtrlCheck*>(control)) {
                        check->SetState(text.trimmed().compare(u"True", Qt::CaseInsensitive) == 0, true);
                        page->SetModified();
                    }
                    break;
                }
                case kVyxRadio: {
                    QString text;
                    tree.GetText(element, text);
                    if (text.trimmed() == u"True") {
                        control->OnClicked();
                        page->SetModified();
                    }
                    break;
                }
                default:
                    break;
                }
            } else if (fullValue) {
                control->SetFullValue(value);
            }
        }
    }
    SetModifiedFlag(true);
    return true;
}
