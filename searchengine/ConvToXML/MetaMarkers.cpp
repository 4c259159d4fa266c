/*
 * Parses metadata markers in place: the marker functions work on the read position of a shared
 * MemoryStorage and leave it where the next step goes on. The reliability check reads the level
 * and mode characters and ends on the "#" behind them, while the name lookup expects to start on
 * the name itself, so the caller steps over that "#" in between. The lookup ties the name to one
 * list of the IndexRecord through a fixed table. Unknown input is reported when a journal is given
 * and does not stop the reading.
 */
#include "searchengine/ConvToXML/MetaMarkers.h"

#include "searchengine/ConvToXML/MemoryStorage.h"

#include "core/KvrJournal.h"

#include <iterator>

namespace ConvToXML2 {
namespace {

// A row's place in the table is the index that MetaChoice carries and MetaNameAt takes, so a row
// inserted in the middle shifts the indices of the rows after it.
struct MetaNameEntry
{
    const char16_t* name;
    int list; // a MetaList, or -1 for a known name whose value is not kept
};

// The names in the order they are tried: a name shared as a beginning comes after the longer
// names that begin with it ("pertargy_v3" before "pertargy").
const MetaNameEntry kMetaNameTable[] = {
    {u"biro-neve", MetaBiroNeve},
    {u"jogi-kepviselo-neve", MetaJogiKepviseloNeve},
    {u"ugyszam", MetaUgyszam},
    {u"birosag-neve", MetaBirosagNeve},
    {u"hivatal-neve", MetaHivatalNeve},
    {u"ugyszak", MetaUgyszak},
    {u"ugycsoport", MetaUgycsoport},
    {u"lajstromozas-eve", MetaLajstromozasEve},
    {u"meghozatal-eve", MetaMeghozatalEve},
    {u"publikalas-eve", MetaPublikalasEve},
    {u"jogszabalyhely", MetaJogszabalyhely},
    {u"tanacsvezeto-alkotmanybiro-neve", MetaTanacsvezetoAlkotmanybiro},
    {u"eloado-alkotmanybiro-neve", MetaEloadoAlkotmanybiro},
    {u"kulonvelemenyes-alkotmanybiro-neve", MetaKulonvelemenyesAlkotmanybiro},
    {u"parhuzamos-indokolo-alkotmanybiro-neve", MetaParhuzamosIndokoloAlkotmanybiro},
    {u"AB-ugycsoport-2012-ig", MetaAbUgycsoport2012Ig},
    {u"AB-ugycsoport-2012-tol", MetaAbUgycsoport2012Tol},
    {u"elozmeny-ugyszam", MetaElozmenyUgyszamRef},
    {u"kollegium", MetaKollegium},
    {u"pertargy_v3", MetaPertargyV3},
    {u"pertargy", MetaPertargy},
    {u"ujpertargy", MetaUjpertargy},
    {u"alapugyszam", MetaAlapugyszamRef},
    {u"publikalt-dontes", MetaPublikaltDontesRef},
    {u"indokolas", MetaIndokolas},
    {u"erdemi", MetaErdemi},
    {u"sdb-ugycsoport", MetaSdbUgycsoport},
    {u"sdb_keszito", MetaSdbKeszito},
    {u"sdb_kibocsato", MetaSdbKibocsato},
    {u"sdb_szektor", MetaSdbSzektor},
    {u"sdb_alszektor", MetaSdbAlszektor},
    {u"ajanlatkero-neve", -1},
    {u"kozbeszerzesi-eljaras-targya", -1},
    {u"adatbazis-datum", MetaAdatbazisDatum},
    {u"kivonat", MetaKivonat},
    {u"ab-osszefoglalo", MetaAbOsszefoglalo},
    {u"szerzo", MetaSzerzo},
    {u"szerkeszto", MetaSzerkeszto},
    {u"isbn", MetaIsbn},
    {u"idoallapot", MetaIdoallapot},
    {u"kiadas", MetaKiadas},
    {u"dontes-tipusa", -1},
    {u"elvi_tartalom", MetaElviTartalom},
    {u"tenyallas", -1},
    {u"rendelkezo_resz", -1},
    {u"dontes", -1},
    {u"perkoltseg", -1},
    {u"felek_ervei", -1},
    {u"birosag_ervelese", -1},
    {u"pertortenet", -1},
    {u"extract", -1},
    {u"metapos", -1},
};

// CharAt gives 0 outside the written text, so counting NUL as a line end also stops a scan at the
// end of the buffer.
bool MetaIsLineEnd(char16_t c)
{
    return c == 0 || c == u'\n' || c == u'\r';
}

} // namespace

int MetaNameCount()
{
    return static_cast<int>(std::size(kMetaNameTable));
}

QStringView MetaNameAt(int index)
{
    if (index < 0 || index >= MetaNameCount())
        return {};
    return QStringView(kMetaNameTable[index].name);
}

bool isMetaReliable(MemoryStorage& text, KvrAbstractJournal* journal)
{
    const char16_t c0 = text.CharAt(0);
    bool reliable = false;
    if (c0 != u'0' && c0 != u'1' && c0 != u'2') {
        if (journal)
            journal->Printf(u"CConvToXML2::isMetaReliable: ismeretlen metaadat szint: ['%C']", JOURNAL_WARNING, c0);
    } else {
        // Close to the end of the text CharAt gives 0, which fails the tests below: a cut-off "0A"
        // is not reliable, while "0A#" is.
        const char16_t c1 = text.CharAt(1);
        const char16_t c2 = text.CharAt(2);
        if ((c1 == u'A' || c1 == u'K' || c1 == u'L') && c2 == u'#') {
            reliable = true;
        } else if ((c1 == u'G' || c1 == u'T') && c2 == u'#') {
            reliable = false;
        } else if (journal) {
            journal->Printf(u"CConvToXML2::isMetaReliable: ismeretlen metaadat letrehozasi mod: ['%C']",
                            JOURNAL_WARNING, c1);
        }
    }
    // Onto the "#" after the level digit and the mode letter, when that is inside the text.
    if (text.PositionIndex() + 2 < text.WrittenCount())
        text.Advance(2);
    return reliable;
}

MetaChoice chooseMetaArray(MemoryStorage& text, IndexRecord& record, KvrAbstractJournal* journal)
{
    MetaChoice choice;
    for (int i = 0; i < MetaNameCount(); ++i) {
        const QStringView name(kMetaNameTable[i].name);
        // Only the length of the table name is compared, so this is a prefix test. "pertargy_v3#"
        // would also match "pertargy", which is why the first hit in table order has to win.
        if (text.MatchAt(reinterpret_cast<const char16_t*>(name.utf16()), 0, name.size())) {
            // Set even when the row has no list, so the caller can tell a known name that is not
            // kept from an unknown one.
            choice.nameIndex = i;
            if (kMetaNameTable[i].list >= 0)
                choice.list = &record.Meta[static_cast<std::size_t>(kMetaNameTable[i].list)];
            break;
        }
    }
    if (choice.nameIndex < 0) {
        if (journal) {
            QString head;
            for (int k = 0; k < 31; ++k) {
                const char16_t c = text.CharAt(k);
                if (c == 0)
                    break;
                head += QChar(c);
            }
            journal->Printf(u"CConvToXML2::chooseMetaArray: ismeretlen metaadat altipus (%s)", JOURNAL_WARNING, head);
        }
        return choice;
    }
    // The scan starts at the beginning of the name, not behind the matched part, so characters
    // that follow a matched prefix are passed over too.
    for (;;) {
        const char16_t c = text.CharAt(0);
        if (c == u'#' || c == u'~' || MetaIsLineEnd(c))
            break;
        if (!text.Advance(1))
            break;
    }
    return choice;
}

void SkipMarker(MemoryStorage& text)
{
    // Steps over the opening "@", which the starting depth of 1 stands for. In "@a@b~c~d" the
    // depth goes 1, 2, 1, 0 and the cursor ends on "d".
    text.Advance(1);
    int depth = 1;
    while (depth > 0) {
        if (text.PositionIndex() >= text.WrittenCount())
            break; // the written text ends inside the marker
        const char16_t c = text.CharAt(0);
        if (c == u'@')
            ++depth;
        else if (c == u'~')
            --depth;
        else if (MetaIsLineEnd(c))
            depth = 0;
        text.Advance(1);
    }
}

bool StartsWithSeparator(QStringView text)
{
    // The pattern has no closing space, so it accepts the plain separator " QWE " as well as
    // tokens such as " QWE_K0 ".
    return text.startsWith(u" QWE");
}

} // namespace ConvToXML2
