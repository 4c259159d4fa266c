// Hungarian texts of the XML parser's messages. The parser only speaks English: its messages
// are built from templates with the parameters {0}…{3}. Each English template of the table
// below becomes a pattern; a message that matches one is rebuilt from the Hungarian template
// with the same parameters. Unknown messages pass unchanged.

#include "validation/XercesSupport.h"

#include "validation/CheckerInterfaces.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace {

// One message in both languages, where a number in braces names the same parameter on each side.
// ParserMessagePatterns prepares the entries once; the place in the table matters just between
// templates with equally much fixed text, since longer ones are tried first.
struct CParserMessageText
{
    // Has to repeat the parser's wording to the letter: head, tail and pattern compare
    // case-sensitively and cover the whole message, so one differing blank leaves the message in
    // English. Both pointers refer to zero-terminated texts, because fromUtf16 is given no length.
    const char16_t* english;
    // May name the parameters in another order than the English text, or repeat one, because they
    // are matched by number. A number that the English text lacks would appear in the output as
    // written, braces included.
    const char16_t* hungarian;
};

// The templates of the messages a user meets when a filing XML or its schema is checked.
constexpr CParserMessageText kParserMessageTexts[] = {
    // Validity.
    {u"no declaration found for element '{0}'", u"a(z) '{0}' elemnek nincs deklarációja"},
    {u"no declaration found for attribute '{0}'", u"a(z) '{0}' attribútumnak nincs deklarációja"},
    {u"missing required attribute '{0}'", u"hiányzik a kötelező '{0}' attribútum"},
    {u"element '{0}' is not allowed for content model '{1}'", kContentModelMessageHu},
    {u"empty content is not valid for content model '{0}'", u"az üres tartalom nem érvényes a(z) '{0}' tartalommodellben"},
    {u"attribute '{0}' is not declared for element '{1}'", u"a(z) '{0}' attribútum nincs deklarálva a(z) '{1}' elemhez"},
    {u"missing elements in content model '{0}'", kMissingElementsMessageHu},
    {u"no character data is allowed by content model", u"a tartalommodell nem enged meg szöveges adatot"},
    {u"value '{0}' for attribute '{1}' does not match its type's defined enumeration or notation list",
     u"a(z) '{1}' attribútum '{0}' értéke nem szerepel a típus felsorolásában"},
    {u"attribute '{0}' has value '{1}' that does not match its #FIXED value '{2}'",
     u"a(z) '{0}' attribútum '{1}' értéke eltér a rögzített '{2}' értéktől"},
    {u"prohibited attribute '{0}' is present", u"a tiltott '{0}' attribútum szerepel"},
    {u"schema document '{0}' has different target namespace from the one specified in instance document '{1}'",
     validation_detail::kWrongTargetNamespaceHu},
    {u"element '{0}' is of simple type and cannot have elements in its content",
     u"a(z) '{0}' elem egyszerű típusú, nem tartalmazhat elemeket"},
    {u"grammar not found for namespace '{0}'", u"a(z) '{0}' névtérhez nem található séma"},
    {u"'xsi:nil' specified for non-nillable element '{0}'", u"a(z) '{0}' elem nem lehet 'xsi:nil'"},
    {u"element '{0}' is nil and must be empty", u"a(z) '{0}' elem nil, ezért üresnek kell lennie"},
    {u"content of element '{0}' differs from its declared fixed value",
     u"a(z) '{0}' elem tartalma eltér a rögzített értékétől"},
    {u"error during schema scan", u"hiba a séma olvasása közben"},
    {u"element '{0}' must be qualified", u"a(z) '{0}' elemnek névtérrel minősítettnek kell lennie"},
    {u"element '{0}' must be unqualified", u"a(z) '{0}' elem nem lehet névtérrel minősített"},
    {u"failed to validate '{0}'", u"a(z) '{0}' ellenőrzése nem sikerült"},
    {u"element '{0}' is abstract; use non-abstract member of its substitution group instead",
     u"a(z) '{0}' elem absztrakt; a helyettesítési csoport nem absztrakt elemét kell használni"},
    {u"type '{0}' specified in 'xsi:type' cannot be resolved", u"az 'xsi:type' által megadott '{0}' típus nem található"},
    {u"attribute '{0}' must be qualified", u"a(z) '{0}' attribútumnak névtérrel minősítettnek kell lennie"},
    {u"attribute '{0}' must be unqualified", u"a(z) '{0}' attribútum nem lehet névtérrel minősített"},
    {u"element '{0}' has identity constraint key with no value", u"a(z) '{0}' elem azonosító kulcsának nincs értéke"},
    {u"element '{0}' declares duplicate identity constraint unique values",
     u"a(z) '{0}' elemben ismétlődik egy egyedinek előírt érték"},
    {u"element '{0}' declares duplicate identity constraint key values",
     u"a(z) '{0}' elemben ismétlődik egy kulcsérték"},
    {u"identity constraint key for element '{0}' not found", u"a(z) '{0}' elemhez nem található a hivatkozott kulcs"},
    {u"entity '{0}' not found", u"a(z) '{0}' entitás nem található"},
    // Values of simple types.
    {u"value '{0}' does not match regular expression facet '{1}'",
     u"a(z) '{0}' érték nem felel meg a(z) '{1}' mintának"},
    {u"value '{0}' has length '{1}' which exceeds maxLength facet value '{2}'",
     u"a(z) '{0}' érték hossza ({1}) nagyobb a megengedett legnagyobb hossznál ({2})"},
    {u"value '{0}' has length '{1}' which is less than minLength facet value '{2}'",
     u"a(z) '{0}' érték hossza ({1}) kisebb a megengedett legkisebb hossznál ({2})"},
    {u"value '{0}' has length '{1}' which is not equal to length facet value '{2}'",
     u"a(z) '{0}' érték hossza ({1}) eltér az előírt hossztól ({2})"},
    {u"value '{0}' not in enumeration", u"a(z) '{0}' érték nem szerepel a megengedett értékek között"},
    {u"value '{0}' has '{1}' total digits which exceeds totalDigits facet value '{2}'",
     u"a(z) '{0}' érték {1} jegyből áll, több a megengedett {2} jegynél"},
    {u"value '{0}' has '{1}' fraction digits which exceeds fractionDigits facet value '{2}'",
     u"a(z) '{0}' értéknek {1} tizedesjegye van, több a megengedett {2} jegynél"},
    {u"value '{0}' must be less than or equal to maxInclusive facet value '{1}'",
     u"a(z) '{0}' érték legfeljebb {1} lehet"},
    {u"value '{0}' must be less than maxExclusive facet value '{1}'", u"a(z) '{0}' értéknek kisebbnek kell lennie, mint {1}"},
    {u"value '{0}' must be greater than or equal to minInclusive facet value '{1}'",
     u"a(z) '{0}' érték legalább {1} kell legyen"},
    {u"value '{0}' must be greater than or equal to minExclusive facet value '{1}'",
     u"a(z) '{0}' értéknek nagyobbnak kell lennie, mint {1}"},
    {u"value '{0}' is invalid NCName", u"a(z) '{0}' érték nem érvényes NCName"},
    {u"value '{0}' is invalid {1}", u"a(z) '{0}' érték nem érvényes {1}"},
    {u"value '{0}' does not match any member types of the union",
     u"a(z) '{0}' érték az unió egyik típusának sem felel meg"},
    {u"value '{0}' is invalid anyURI", u"a(z) '{0}' érték nem érvényes URI"},
    {u"value '{0}' is invalid Base64-encoded binary", u"a(z) '{0}' érték nem érvényes Base64 kódolású adat"},
    {u"invalid dateTime value '{0}'", u"a(z) '{0}' érvénytelen dátum és idő"},
    {u"missing 'T' separator in dateTime value '{0}'", u"a(z) '{0}' dátum és időből hiányzik a 'T' elválasztó"},
    {u"incomplete date value '{0}'", u"a(z) '{0}' dátum hiányos"},
    {u"invalid date value '{0}'", u"a(z) '{0}' érvénytelen dátum"},
    {u"empty string encountered", u"üres szöveg"},
    {u"string contains only whitespaces", u"a szöveg csak szóközökből áll"},
    {u"more than one decimal point encountered", u"egynél több tizedespont"},
    {u"invalid character encountered", u"érvénytelen karakter"},
    {u"datatype error: type: {0}", u"adattípus hiba: típus: {0}"},
    // Well-formedness.
    {u"XML document cannot be empty", u"az XML dokumentum nem lehet üres"},
    {u"invalid document structure", u"érvénytelen dokumentumszerkezet"},
    {u"expected end of tag '{0}'", u"a(z) '{0}' címke lezárása hiányzik"},
    {u"unterminated start tag '{0}'", u"lezáratlan '{0}' nyitócímke"},
    {u"unterminated end tag '{0}'", u"lezáratlan '{0}' zárócímke"},
    {u"input ended before all started tags were ended; last tag started is '{0}'",
     u"a dokumentum véget ért, mielőtt minden címke lezárult volna; az utolsó megkezdett címke: '{0}'"},
    {u"invalid content after root element's end tag", u"érvénytelen tartalom a gyökérelem lezárása után"},
    {u"expected tag name, comment, PI, or other markup", u"címkenév, megjegyzés vagy más jelölés várható"},
    {u"expected comment or processing instruction", u"megjegyzés vagy feldolgozási utasítás várható"},
    {u"invalid character 0x{0}", u"érvénytelen karakter: 0x{0}"},
    {u"invalid character 0x{1} in attribute value '{0}'", u"érvénytelen karakter (0x{1}) a(z) '{0}' attribútumértékben"},
    {u"attribute '{0}' is already specified for element '{1}'",
     u"a(z) '{0}' attribútum már szerepel a(z) '{1}' elemben"},
    {u"'<' character cannot be used in attribute value '{0}'; use &lt; instead",
     u"a '<' karakter nem állhat a(z) '{0}' attribútumértékben; helyette &lt; írandó"},
    {u"entity '{0}' not found", u"a(z) '{0}' entitás nem található"},
    {u"expected entity name for reference", u"a hivatkozásból hiányzik az entitás neve"},
    {u"unterminated entity reference '{0}'", u"lezáratlan '{0}' entitáshivatkozás"},
    {u"invalid character reference", u"érvénytelen karakterhivatkozás"},
    {u"unterminated character reference", u"lezáratlan karakterhivatkozás"},
    {u"unterminated comment", u"lezáratlan megjegyzés"},
    {u"unterminated CDATA section", u"lezáratlan CDATA szakasz"},
    {u"']]>' sequence is not allowed in character data", u"a ']]>' sorozat nem állhat szövegben"},
    {u"'--' sequence is illegal in comment", u"a '--' sorozat nem állhat megjegyzésben"},
    {u"unterminated XML declaration", u"lezáratlan XML deklaráció"},
    {u"invalid XML encoding declaration '{0}'", u"érvénytelen kódolás az XML deklarációban: '{0}'"},
    {u"equal sign expected", u"egyenlőségjel várható"},
    {u"attribute value expected", u"attribútumérték várható"},
    {u"quoted string expected", u"idézőjeles szöveg várható"},
    {u"whitespace expected", u"szóköz várható"},
    {u"prefix '{0}' can not be resolved to namespace URI", u"a(z) '{0}' előtaghoz nem tartozik névtér"},
    {u"colon is illegal in names when namespaces are enabled", u"a kettőspont nem állhat névben"},
    {u"processing instruction cannot start with 'xml'", u"a feldolgozási utasítás nem kezdődhet 'xml'-lel"},
    {u"XML or TEXT declaration must start at line 1, column 1", u"az XML deklarációnak az első sor első oszlopában kell kezdődnie"},
    {u"expected root element in DOCTYPE declaration", u"a DOCTYPE deklarációból hiányzik a gyökérelem"},
    {u"unterminated DOCTYPE declaration", u"lezáratlan DOCTYPE deklaráció"},
    {u"parser has encountered more than '{0}' entity expansions in the document; this is the limit imposed by the application",
     u"a dokumentum több mint {0} entitáskifejtést tartalmaz; ennyit enged a program"},
    {u"recursive entity expansion '{0}'", u"önmagára hivatkozó '{0}' entitás"},
    {u"leading surrogate character is not followed by a legal second character",
     u"a helyettesítő karakterpár első tagját nem követi érvényes második tag"},
    {u"unexpected trailing surrogate character", u"váratlan helyettesítő karakter"},
    // Schema files.
    {u"fatal error during schema scan", u"végzetes hiba a séma olvasása közben"},
    {u"root element name of XML Schema document must be 'schema'", u"a séma gyökéreleme csak 'schema' lehet"},
    {u"imported schema '{0}' has different target namespace '{1}'; expected '{2}'",
     u"az importált '{0}' séma cél névtere '{1}', a várt '{2}' helyett"},
    {u"included schema '{0}' has different target namespace '{1}'",
     u"a beemelt '{0}' séma cél névtere eltérő: '{1}'"},
    {u"unknown simpleType '{0}'", u"ismeretlen egyszerű típus: '{0}'"},
    {u"unknown complexType '{0}'", u"ismeretlen összetett típus: '{0}'"},
    {u"type '{0}:{1}' not found", u"a(z) '{0}:{1}' típus nem található"},
    {u"referenced element '{0}' not found", u"a hivatkozott '{0}' elem nem található"},
    {u"base type '{0}' not found", u"a(z) '{0}' alaptípus nem található"},
    {u"schemaLocation does not contain namespace-location pairs",
     u"a schemaLocation nem névtér–hely párokat tartalmaz"},
    {u"unable to open primary document entity '{0}'", u"a(z) '{0}' dokumentum nem nyitható meg"},
    {u"unable to open DTD document '{0}'", u"a(z) '{0}' DTD nem nyitható meg"},
    {u"unable to open external entity '{0}'", u"a(z) '{0}' külső entitás nem nyitható meg"},
};

// A table entry prepared for matching. TranslateParserMessage tests head and tail first, then the
// pattern, and fills the Hungarian text from the pattern's groups.
struct CParserMessagePattern
{
    // Covers the message from end to end, with one group for each English parameter, numbered from
    // 1 in the order of appearance.
    QRegularExpression pattern;
    // The Hungarian template with its parameters replaced by markers of three characters: U+0001,
    // the digit of the group, U+0002. The digit is a group number, no longer the parameter number
    // of the table.
    QString hungarian;
    QString head; // the fixed text before the first parameter
    QString tail; // the fixed text after the last parameter
    // Fixed characters of the English template without the parameters, used as the sort key. For
    // "value '{0}' is invalid {1}" it is 7 + 13 = 20.
    int literalLength = 0;
};

// The English templates as anchored patterns, the most specific (longest fixed text) first.
const QList<CParserMessagePattern>& ParserMessagePatterns()
{
    // Built at the first call and shared by all threads afterwards. C++ initializes a
    // function-local static once even when two threads arrive together, so no lock is needed here
    // and the expressions are not built again for each message.
    static const QList<CParserMessagePattern> patterns = [] {
        QList<CParserMessagePattern> list;
        // Accepts the parameter numbers 0 to 3. Any other number in braces would be treated as
        // fixed text that the message has to contain literally.
        static const QRegularExpression placeholder(QStringLiteral("\\{([0-3])\\}"));
        for (const CParserMessageText& text : kParserMessageTexts) {
            const QString english = QString::fromUtf16(text.english);
            QString regex = QStringLiteral("^");
            int literal = 0;
            // Start of the fixed text not yet copied into the pattern: 0 at first, then the
            // position just after the last parameter found.
            qsizetype at = 0;
            QRegularExpressionMatchIterator it = placeholder.globalMatch(english);
            // Element i holds the parameter number that group i + 1 captures. For "invalid
            // character 0x{1} in attribute value '{0}'" it becomes [1, 0].
            QList<int> order;
            QString head;
            bool first = true;
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const QString fixed = english.mid(at, m.capturedStart() - at);
                if (first)
                    head = fixed;
                first = false;
                // The fixed text is escaped because some templates contain characters with a
                // meaning in a regular expression, such as the brackets in "']]>' sequence is not
                // allowed in character data".
                regex += QRegularExpression::escape(fixed);
                literal += int(fixed.size());
                // The group also matches nothing, so an empty parameter is accepted. It is greedy:
                // when a parameter's own text repeats the fixed text after it, the split falls at
                // the last place that still lets the rest match.
                regex += QStringLiteral("(.*)");
                order.append(m.captured(1).toInt());
                at = m.capturedEnd();
            }
            // In a template without parameters the position is still 0 here, so the tail is the
            // whole text.
            const QString tail = english.mid(at);
            regex += QRegularExpression::escape(tail) + QStringLiteral("$");
            literal += int(tail.size());
            // The Hungarian template names the parameters by number; the pattern's groups come
            // in the English order, so the template is rewritten to group numbers.
            QString hungarian = QString::fromUtf16(text.hungarian);
            // The markers use control characters because new numbers in braces would be replaced
            // again: with the usual order [0, 1], {0} would become {1}, and the next round would
            // turn both into {2}. With the order [1, 0], {1} becomes marker 1 and {0} marker 2.
            // Each replacement changes every occurrence in the template.
            for (int g = 0; g < order.size(); ++g)
                hungarian.replace(QStringLiteral("{%1}").arg(order.at(g)), QStringLiteral("\x01%1\x02").arg(g + 1));
            CParserMessagePattern entry;
            // The option lets the dot match line breaks too. A parameter can be a value from the
            // document that spans several lines, and without the option such a message would match
            // no template.
            entry.pattern = QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption);
            entry.hungarian = hungarian;
            // Without parameters both head and tail are the full template, so the quick test
            // before the pattern already compares the complete text at both ends.
            entry.head = first ? english : head;
            entry.tail = first ? english : tail;
            entry.literalLength = literal;
            list.append(entry);
        }
        // The first match wins, so a specific template has to come before a general one that also
        // fits. "value '{0}' is invalid anyURI" has 26 fixed characters and precedes "value '{0}'
        // is invalid {1}" with 20; the other way round the message would end in "anyURI" instead
        // of "URI". The sort is stable, so templates of equal length keep their order in the
        // table.
        std::stable_sort(list.begin(), list.end(), [](const CParserMessagePattern& a, const CParserMessagePattern& b) {
            return a.literalLength > b.literalLength;
        });
        return list;
    }();
    return patterns;
}

} // namespace

namespace validation_detail {

// Looks in the cache first, then tries the patterns in order until one matches. The result is
// stored in either case: an unknown message is remembered as itself, so its repetitions do not run
// through the whole table again.
QString TranslateParserMessage(const QString& message)
{
    // A document with many errors repeats the same few messages.
    thread_local QHash<QString, QString> recent;
    const auto known = recent.constFind(message);
    if (known != recent.constEnd())
        return *known;
    // Messages contain values from the document, so their number has no fixed bound; at 1024
    // entries the cache starts again from empty. This has to happen before the reference below is
    // taken, because clearing the hash would leave it dangling.
    if (recent.size() >= 1024)
        recent.clear();
    // Adds the entry and keeps a reference to its value. Until the return nothing else may be
    // inserted into the hash, since growing it can move the values.
    QString& translated = recent[message];
    translated = message;
    for (const CParserMessagePattern& entry : ParserMessagePatterns()) {
        // A cheap test that spares most regular expression runs, though the pattern still has to
        // decide: "entity ' not found" passes here because head and tail share its single quote,
        // while the pattern wants two. The test also turns down an extra newline after a fixed
        // ending, which the pattern's $ alone would accept.
        if (!message.startsWith(entry.head) || !message.endsWith(entry.tail))
            continue;
        const QRegularExpressionMatch m = entry.pattern.match(message);
        if (!m.hasMatch())
            continue;
        // One pass over the template, so that a parameter's text is never read as a marker.
        QString out;
        const QString& tpl = entry.hungarian;
        for (qsizetype i = 0; i < tpl.size(); ++i) {
            // The length is checked first, so the look ahead for the closing character stays
            // inside the template.
            if (tpl.at(i) == u'\x01' && i + 2 < tpl.size() && tpl.at(i + 2) == u'\x02') {
                // The digit's character minus '0' is the group number. For "invalid character 0x1F
                // in attribute value 'ab'" group 1 is "1F" and group 2 is "ab", which gives
                // "érvénytelen karakter (0x1F) a(z) 'ab' attribútumértékben".
                out += m.captured(tpl.at(i + 1).unicode() - u'0');
                // Together with the loop's own step this passes the three characters of the
                // marker.
                i += 2;
            } else {
                out += tpl.at(i);
            }
        }
        translated = out;
        break;
    }
    return translated;
}

} // namespace validation_detail
