// The "TextForIndexing" file of an index record: UTF-8 with a byte-order mark, CR LF line ends,
// one element per field, scalars in <LeaveAlone store="yes">, list units in alternating
// <LeaveAlone> and <Tokenize> groups.

#include "searchengine/ConvToXML/IndexRecord.h"

#include "searchengine/ConvToXML/DocData.h"

#include "core/ConvToXML2Files.h"
#include "core/HungarianChars.h"
#include "core/KvrException.h"
#include "core/KvrJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace ConvToXML2 {
namespace {

// Writes the elements of one record file; the first failed write stops every later one.
class TextForIndexingWriter
{
public:
    // Keeps a reference, so the file must stay alive and open while the writer is in use.
    explicit TextForIndexingWriter(TextFile& file) : m_file(file) {}

    // The write methods return no status; this is to be asked once, after the last of them.
    bool Ok() const { return m_ok; }

    // Writes text as it is, without escaping. Empty text returns early because a result below 1
    // counts as a failed write.
    void Wide(QStringView text)
    {
        if (!m_ok || text.isEmpty())
            return;
        if (m_file.WriteText(text) < 1)
            m_ok = false;
    }
    void LineEnd()
    {
        if (m_ok && m_file.WriteBytes("\r\n", 2) != 2)
            m_ok = false;
    }
    void Line(QStringView text)
    {
        Wide(text);
        LineEnd();
    }
    // The name goes out unescaped, so it must already be usable as an element name.
    void Tag(QStringView open, QStringView name, QStringView close)
    {
        Wide(open);
        Wide(name);
        Wide(close);
    }

    // The text between begin and end with the five XML characters as character references;
    // line breaks dropped; with collapse, every run of spaces and TABs as one space (CR kept).
    void Escaped(const char16_t* begin, const char16_t* end, bool collapse)
    {
        const char16_t* p = begin;
        while (m_ok && p < end) {
            const char16_t* run = p;
            // Ordinary characters are gathered into a run and written with one call; the loop ends
            // at a character that needs handling or at the end of the text.
            while (p < end && !IsStop(*p, collapse))
                ++p;
            if (p > run)
                Wide(QStringView(run, p - run));
            if (p >= end || !m_ok)
                break;
            const char16_t c = *p++;
            // Has to cover every character IsStop can report: one without a case here would be
            // dropped by the default branch.
            switch (c) {
            case u'\n':
            // Reached only without collapse, as IsStop lets CR pass as ordinary text when collapse
            // is on.
            case u'\r':
                break;
            case u' ':
            case u'\t':
                Wide(u" ");
                // The run ends at any other character, a line break included. With collapse, "a \t
                // b" gives one space between the letters, but "a \n b" gives two, one from each
                // side of the dropped break.
                while (p < end && (*p == u' ' || *p == u'\t'))
                    ++p;
                break;
            case u'"':
                Wide(u"&#34;");
                break;
            case u'&':
                Wide(u"&#38;");
                break;
            case u'\'':
                Wide(u"&#39;");
                break;
            case u'<':
                Wide(u"&#60;");
                break;
            case u'>':
                Wide(u"&#62;");
                break;
            default:
                break;
            }
        }
    }
    void Escaped(QStringView text, bool collapse)
    {
        const auto* begin = reinterpret_cast<const char16_t*>(text.utf16());
        Escaped(begin, begin + text.size(), collapse);
    }

    // Units of a piece list and a value list as groups, a value unit first, alternating.
    void PieceGroups(const TextList* pieces, const TextList* values, bool collapse)
    {
        const int np = pieces ? pieces->GetCount() : 0;
        const int nv = values ? values->GetCount() : 0;
        int ip = 0, iv = 0;
        while (m_ok && (ip < np || iv < nv)) {
            if (iv < nv)
                iv = Unit(*values, iv, u"\t\t<LeaveAlone>", u"</LeaveAlone>", collapse);
            if (m_ok && ip < np)
                ip = Unit(*pieces, ip, u"\t\t<Tokenize>", u"</Tokenize>", collapse);
        }
    }

    // Takes three lines: the opening tag, the value in its LeaveAlone element, and the closing
    // tag. An empty value still produces the element; callers that want it left out must test
    // first.
    void Scalar(QStringView name, QStringView value)
    {
        Tag(u"\t<", name, u">");
        LineEnd();
        Wide(u"\t\t<LeaveAlone store=\"yes\">");
        Escaped(value, false);
        Line(u"</LeaveAlone>");
        Tag(u"\t</", name, u">");
        LineEnd();
    }
    // Leaves the field out both when it is absent and when it is empty, unlike ScalarIfPresent,
    // which writes an empty element for a value that is present but empty.
    void ScalarIfNotEmpty(QStringView name, const std::optional<QString>& value)
    {
        if (value && !value->isEmpty())
            Scalar(name, *value);
    }
    void ScalarIfPresent(QStringView name, const std::optional<QString>& value)
    {
        if (value)
            Scalar(name, *value);
    }
    // The element is written even when there is nothing to put in it: two null or empty lists give
    // the self-closing form.
    void List(QStringView name, const TextList* pieces, const TextList* values, bool collapse = false)
    {
        if ((pieces && !pieces->IsEmpty()) || (values && !values->IsEmpty())) {
            Tag(u"\t<", name, u">");
            LineEnd();
            PieceGroups(pieces, values, collapse);
            Tag(u"\t</", name, u">");
            LineEnd();
        } else {
            Tag(u"\t<", name, u"/>");
            LineEnd();
        }
    }
    // Every unit goes into a Tokenize group; ValueList puts the same kind of units into LeaveAlone
    // groups instead.
    void PieceList(QStringView name, const TextList& list) { List(name, &list, nullptr); }
    void ValueList(QStringView name, const TextList& list) { List(name, nullptr, &list); }
    // The text stands directly in the element, with no LeaveAlone or Tokenize around it. No line
    // end follows the text, so the closing tag, with its TAB, comes on the same line.
    void Raw(QStringView name, QStringView text)
    {
        Tag(u"\t<", name, u">");
        LineEnd();
        Escaped(text, false);
        Tag(u"\t</", name, u">");
        LineEnd();
    }

private:
    // Without collapse, spaces and TABs are ordinary text and CR is a stop; with collapse it is
    // the other way round. LF and the five XML characters are stops in both cases.
    static bool IsStop(char16_t c, bool collapse)
    {
        switch (c) {
        case u'<':
        case u'>':
        case u'"':
        case u'\'':
        case u'&':
        case u'\n':
            return true;
        case u'\r':
            return !collapse;
        case u' ':
        case u'\t':
            return collapse;
        default:
            return false;
        }
    }

    // Writes the unit starting at index; returns the index after its last piece.
    int Unit(const TextList& list, int index, QStringView open, QStringView close, bool collapse)
    {
        Wide(open);
        const int n = list.GetCount();
        for (; index < n && m_ok; ++index) {
            const TextPiece& piece = list.At(index);
            if (piece.text)
                Escaped(piece.text, piece.text + piece.Count(), collapse);
            if (!piece.Continues()) {
                // The break skips the loop's own increment, so the index is moved past the last
                // piece here.
                ++index;
                break;
            }
        }
        Line(close);
        return index;
    }

    TextFile& m_file;
    // Once false it stays false: nothing sets it back, and each write tests it first.
    bool m_ok = true;
};

// Emits the fields in a fixed order and returns nothing; after a failed write the remaining calls
// run through without effect, and the caller finds out from Ok.
void WriteRecordBody(TextForIndexingWriter& w, const IndexRecord& r, const IndexRecordContext& context,
                     const QString& docId, const QString& titleIndexId)
{
    w.Line(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.Line(u"<TextForIndexing>");

    w.Scalar(u"ID", r.ID);
    w.Scalar(u"adatbazis_docid", r.adatbazis_docid);
    w.Scalar(u"PriorityID", r.PriorityID);
    w.Scalar(u"Database", r.Database);
    w.ScalarIfNotEmpty(u"DocType", r.DocType);
    if (r.IdoMin.HasText())
        w.Scalar(u"IdoMin", r.IdoMin.Text());
    if (r.IdoMax.HasText())
        w.Scalar(u"IdoMax", r.IdoMax.Text());
    w.ScalarIfNotEmpty(u"IdoMinDec", r.IdoMinDec);
    w.ScalarIfNotEmpty(u"IdoMaxDec", r.IdoMaxDec);
    w.ScalarIfNotEmpty(u"TimePriority", r.TimePriority);
    if (r.Kihirdetes.HasText())
        w.Scalar(u"Kihirdetes", r.Kihirdetes.Text());
    if (r.HatalybaLepes.HasText())
        w.Scalar(u"HatalybaLepes", r.HatalybaLepes.Text());
    if (r.Hatalytalan.HasText())
        w.Scalar(u"Hatalytalan", r.Hatalytalan.Text());
    if (!r.Idoallapotok.isEmpty())
        w.Scalar(u"Idoallapotok", r.Idoallapotok);
    w.ScalarIfNotEmpty(u"Kibocsato", r.Kibocsato);
    w.ScalarIfNotEmpty(u"KibocsatoTipus", r.KibocsatoTipus);
    w.ScalarIfNotEmpty(u"KibocsatoEv", r.KibocsatoEv);
    w.ScalarIfNotEmpty(u"KibocsatoSorszam", r.KibocsatoSorszam);
    w.ScalarIfNotEmpty(u"KibocsatoFacet", r.KibocsatoFacet);
    // Present but empty is written here, so a reader can tell it from an absent value, which the
    // neighbouring ScalarIfNotEmpty fields do not allow.
    w.ScalarIfPresent(u"KibocsatoTeljes", r.KibocsatoTeljes);
    w.ScalarIfPresent(u"KibocsatoCsoport", r.KibocsatoCsoport);
    w.ScalarIfNotEmpty(u"KibocsatoDontvenyTipus", r.KibocsatoDontvenyTipus);
    if (r.KibocsatoSDB == 1)
        w.Scalar(u"KibocsatoSDB", u"1");
    w.ScalarIfPresent(u"KibocsatoOsszesitettTipus", r.KibocsatoOsszesitettTipus);

    // A field with several values is written as a repeated element, one per value; an empty list
    // leaves no trace in the file.
    for (const QString& v : r.Rovidites)
        w.Scalar(u"Rovidites", v);
    for (const QString& v : r.RoviditesTeljes)
        w.Scalar(u"RoviditesTeljes", v);
    // Only the fact that there are abbreviations is recorded, not their text or number.
    if (!r.CounterAbbreviations.empty())
        w.Scalar(u"RoviditesVan", u"1");
    for (const QString& v : r.PultRovidites)
        w.Scalar(u"PultRovidites", v);
    for (const QString& v : r.PultRoviditesTeljes)
        w.Scalar(u"PultRoviditesTeljes", v);

    for (const GazetteEntry& g : r.Gazettes) {
        // The key becomes the tail of six element names below, so each gazette's edition, year,
        // number, date, month and appearance are told apart by name. The identifier, name and full
        // title use the same element names for all gazettes.
        const QString key = ToWideOwned(g.key);
        w.Scalar(u"KozlonyID", ToWideOwned(g.identifier));
        w.Scalar(u"KozlonyNev", ToWideOwned(g.name));
        w.Scalar(u"KozlonyFullTitle", ToWideOwned(g.fullTitle));
        w.Scalar(QString(QStringLiteral("KozlonyKiadas_") + key), ToWideOwned(g.edition));
        w.Scalar(QString(QStringLiteral("KozlonyEv_") + key), ToWideOwned(g.year));
        w.Scalar(QString(QStringLiteral("KozlonySorszam_") + key), ToWideOwned(g.number));
        w.Scalar(QString(QStringLiteral("KozlonyDatum_") + key), ToWideOwned(g.date));
        w.Scalar(QString(QStringLiteral("KozlonyHonap_") + key), ToWideOwned(g.month));
        w.Scalar(QString(QStringLiteral("KozlonyMegjelenes_") + key), ToWideOwned(g.appearance));
    }

    w.Scalar(u"LawID", docId);
    w.Scalar(u"NorvikCimmutID", titleIndexId);
    w.Line(u"\t<CIPaths/>");

    // Titles and their footnotes are two separate elements of the same name, titles first. The
    // self-closing form is written only when both are empty, so the name occurs at least once.
    // Subtitles follow the same pattern.
    if (!r.MainTitles.IsEmpty() || !r.MainTitleFootNotes.IsEmpty()) {
        if (!r.MainTitles.IsEmpty())
            w.PieceList(u"MainTitles", r.MainTitles);
        if (!r.MainTitleFootNotes.IsEmpty())
            w.PieceList(u"MainTitles", r.MainTitleFootNotes);
    } else {
        w.Line(u"\t<MainTitles/>");
    }
    if (!r.SubTitles.IsEmpty() || !r.SubTitleFootNotes.IsEmpty()) {
        if (!r.SubTitles.IsEmpty())
            w.PieceList(u"SubTitles", r.SubTitles);
        if (!r.SubTitleFootNotes.IsEmpty())
            w.PieceList(u"SubTitles", r.SubTitleFootNotes);
    } else {
        w.Line(u"\t<SubTitles/>");
    }

    if (!r.FullText.IsEmpty() || !r.FooterText.IsEmpty()) {
        if (!r.FullText.IsEmpty())
            w.PieceList(u"FullText", r.FullText);
        // Footer text joins the full text only when no sink is present; the FooterText element
        // further down is written in either case.
        if (!context.sinkPresent && !r.FooterText.IsEmpty())
            w.PieceList(u"FullText", r.FooterText);
    } else {
        w.Line(u"\t<FullText/>");
    }
    w.PieceList(u"TableText", r.TableText);
    // A bit test: other line flags may be set at the same time.
    if (context.lineFlags & kLineFlagStoredText) {
        w.PieceList(u"StoredFullText", r.StoredFullText);
        if (!r.FooterText.IsEmpty())
            w.PieceList(u"StoredFullText", r.FooterText);
    }
    // Two elements of the same name. The first alternates targets and text, a target first; the
    // second holds values only. These are the only lists written with collapse on.
    w.List(u"Crossrefs", &r.CrossrefText, &r.CrossrefTargets, true);
    w.List(u"Crossrefs", nullptr, &r.SecondCrossrefs, true);
    w.PieceList(u"FooterText", r.FooterText);

    if (context.sinkPresent && !(context.lineFlags & kLineFlagInsertions) && context.insertionStore) {
        InsertionStore& store = *context.insertionStore;
        // Must come before the loop, which relies on the entries as Complete leaves them. The
        // context is const, but the store behind its pointer is changed here.
        store.Complete();
        for (const auto& [key, entry] : store.entries) {
            if (entry.pieces.IsEmpty()) {
                // The open, close and empty texts go out unescaped as whole lines, so they have to
                // be finished markup; only the pieces between them are escaped.
                w.Line(entry.emptyText);
            } else {
                w.Line(entry.openText);
                w.PieceGroups(&entry.pieces, nullptr, false);
                w.Line(entry.closeText);
            }
        }
    }

    w.PieceList(u"MainTitle1", r.MainTitle1);
    w.PieceList(u"MainTitle2", r.MainTitle2);

    // Walks the enum by number, so the order of the MetaList values is the order in the file, and
    // a value inserted between the two ends is written too.
    for (int i = MetaBiroNeve; i <= MetaPertargyfaV3; ++i) {
        const auto list = static_cast<MetaList>(i);
        const QString name = QString::fromUtf16(MetaListName(list));
        const TextList& values = r.Meta[static_cast<std::size_t>(i)];
        w.ValueList(name, values);
        // Some lists get a second element with the suffix -fulltext: the first ones, up to
        // MetaHivatalNeve, as Tokenize groups, and the later range as LeaveAlone groups again.
        // Both tests depend on the numeric order of the enum.
        if (i <= MetaHivatalNeve)
            w.PieceList(name + QStringLiteral("-fulltext"), values);
        else if (i >= MetaTanacsvezetoAlkotmanybiro && i <= MetaParhuzamosIndokoloAlkotmanybiro)
            w.ValueList(name + QStringLiteral("-fulltext"), values);
    }

    // Levels count from 1 in the names: index 0 is written as pertargyszint1_v3.
    for (std::size_t level = 0; level < r.SubjectLevels.size(); ++level)
        w.ValueList(QStringLiteral("pertargyszint%1_v3").arg(level + 1), r.SubjectLevels[level]);

    for (MetaList list : {MetaAlapugyszamRef, MetaAlapugyszamFull, MetaPublikaltDontesRef, MetaPublikaltDontesFull})
        w.ValueList(QString::fromUtf16(MetaListName(list)), r.Meta[list]);
    // Unlike the lists around them, these two are left out when empty instead of being written as
    // self-closing elements.
    for (MetaList list : {MetaIndokolas, MetaErdemi}) {
        if (!r.Meta[list].IsEmpty())
            w.ValueList(QString::fromUtf16(MetaListName(list)), r.Meta[list]);
    }
    for (MetaList list : {MetaSdbUgycsoport, MetaSdbKeszito, MetaSdbKibocsato, MetaSdbSzektor, MetaSdbAlszektor})
        w.ValueList(QString::fromUtf16(MetaListName(list)), r.Meta[list]);

    if (!r.adatbazis_datum.isEmpty())
        w.Scalar(u"adatbazis_datum", r.adatbazis_datum);

    for (MetaList list : {MetaKivonat, MetaAbOsszefoglalo, MetaSzerzo, MetaSzerkeszto, MetaIsbn, MetaIdoallapot,
                          MetaKiadas, MetaElviTartalom})
        w.ValueList(QString::fromUtf16(MetaListName(list)), r.Meta[list]);
    w.ValueList(u"Jurisdictions", r.Jurisdictions);
    w.ValueList(u"NewJurisdictions", r.NewJurisdictions);
    w.ValueList(u"NewTopic", r.NewTopic);

    if (r.Keywords.empty()) {
        w.Line(u"\t<Keywords/>");
    } else {
        // One raw element per keyword, with " QWE" added to the text before it is converted.
        for (const std::string& keyword : r.Keywords)
            w.Raw(u"Keywords", ToWideOwned(keyword + " QWE"));
    }

    // Written for a record without subjects only, so always "0": the readers of these files
    // know this form, and the index document carries the real count.
    if (r.Subjects.IsEmpty())
        w.Scalar(u"SubjectsCount", QString::number(r.Subjects.GetCount()));

    w.ValueList(u"Subjects", r.Subjects);
    w.PieceList(u"SubjectsFullText", r.SubjectsFullText);
    w.ValueList(u"SubjectsPositions", r.SubjectsPositions);
    w.ValueList(u"Paragraphs", r.Paragraphs);

    // At most the first 32 characters are used, and a shorter text is taken whole. When there is
    // one, the file holds two Updated elements: this scalar and the raw run stamp after it.
    if (context.docData && !context.docData->md5Hex[0].empty()) {
        const std::string& hex = context.docData->md5Hex[0];
        w.Scalar(u"Updated", Latin2ToWide(QByteArrayView(hex.data(), qsizetype(std::min<std::size_t>(hex.size(), 32)))));
    }
    w.Raw(u"Updated", r.RunStamp);

    w.ValueList(u"fasttext_calder", r.Meta[MetaFasttextCalder]);
    w.ValueList(u"minilm_sbert", r.Meta[MetaMinilmSbert]);

    w.Line(u"</TextForIndexing>");
}

} // namespace

// Goes through four stages: create the temporary file, write the record into it, close it, then
// rename it. Each stage can only turn ok to false after the writing has set it, and the end of the
// function cleans up and reports in one place.
bool WriteTextForIndexing(const IndexRecord& record, const IndexRecordContext& context, const QString& docId,
                          const QString& xmlFileName, QString titleIndexId)
{
    // The record is written to a temporary file beside the target and renamed over it only when
    // complete, so a failure never leaves a half-written record file.
    QString tempName;
    {
        QTemporaryFile temp(xmlFileName + QStringLiteral(".XXXXXX"));
        // The object goes out of scope at the end of this block, but the file has to remain for
        // the writing and renaming below. If it cannot be opened, tempName stays empty, the
        // writing is skipped and the call ends as a failure.
        temp.setAutoRemove(false);
        if (temp.open()) {
            // QTemporaryFile creates its file for the owner alone, and the rename keeps the
            // permissions, so group and others are given read access here.
            temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther);
            tempName = temp.fileName();
            temp.close();
        }
    }
    TextFile file;
    bool ok = false;
    bool reported = false;
    try {
        if (!tempName.isEmpty()) {
            file.SetEncoding(EncodingUtf8);
            // Opened by the plain file layer: the name is a path of ours, never one with encoding
            // markers, so a '$' in a folder name stays as it is.
            if (file.CIOFileBase::Open(tempName, QStringLiteral("w+b")) == 0) {
                // Has to be the first write, as the mark belongs at the very start of the file.
                file.WriteBOM();
                TextForIndexingWriter writer(file);
                WriteRecordBody(writer, record, context, docId, titleIndexId);
                // Flush pushes buffered text out, so an error that shows only then, such as a full
                // disk, still counts before the rename.
                ok = writer.Ok() && file.Flush() == 0 && file.Error() == 0;
            }
        }
    } catch (const KvrException& e) {
        if (context.journal)
            e.Report(*context.journal);
        // Keeps the general message at the end from being added to the one for this exception.
        reported = true;
        ok = false;
    } catch (...) {
        if (context.journal)
            context.journal->Printf(u"Ismeretlen kivetel a '%s' fajl irasa kozben.", JOURNAL_ERROR, xmlFileName);
        reported = true;
        ok = false;
    }
    // Runs after success and after an exception alike, so the file is closed before it is renamed
    // or removed. A failed close also makes the record invalid.
    try {
        if (file.IsOpen() && file.Close() != 0)
            ok = false;
    } catch (...) {
        ok = false;
    }
    // QFile::rename would refuse an existing target, so the C function is used, with both names in
    // the file system's encoding.
    if (ok && std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(xmlFileName).constData()) != 0)
        ok = false;
    if (!ok) {
        if (!tempName.isEmpty())
            QFile::remove(tempName);
        if (!reported && context.journal)
            context.journal->Printf(u"Hiba a '%s' fajl irasa kozben.", JOURNAL_ERROR, xmlFileName);
    }
    return ok;
}

} // namespace ConvToXML2
