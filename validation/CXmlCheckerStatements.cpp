// The tax statements of the company-registration request: the VAT statement (which boxes may be
// ticked together, and point i) against the small-taxpayer statement) and the small-taxpayer
// statement (each small taxpayer against the company's members). Both reach the form document
// for what a single-section check lacks, and run the control check of other heads, which
// re-enters the checker: RunNestedControlCheck keeps the outer check's state around it.

#include "validation/CXmlChecker.h"

#include "core/Trace.h"
#include "core/XMLTree.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const QString kStatementHeadName = QStringLiteral("ck:KisadózóiNyilatkozat");
// Shared by both directions of the exclusion, so the VAT statement and the small-taxpayer
// statement report the conflict in the same words.
const QString kKivaKataMessage = QStringLiteral(
    "Kisvállalati adóalanyiság (KIVA) és a kisadózó vállalkozások tételes adója szerinti adóalanyiság (KATA) "
    "egyidejűleg nem választható");

// A null start, an empty path and a failed search all give null, so lookups can be chained without
// testing each step: a missing parent simply yields a missing child.
XMLNode* StatementsFind(const XMLTree& tree, const XMLNode* start, QStringView path)
{
    XMLNode* found = nullptr;
    if (!start || path.isEmpty() || tree.FindNode(start, found, path) != 0)
        return nullptr;
    return found;
}

// An element with empty text counts as missing. out is written only on true, so a caller's empty
// string stays empty on failure; the tax number comparison below relies on this.
bool StatementsHasText(const XMLTree& tree, const XMLNode* start, QStringView path, QString* out = nullptr)
{
    XMLNode* node = StatementsFind(tree, start, path);
    if (!node)
        return false;
    QString text;
    if (tree.GetText(node, text) != 0 || text.isEmpty())
        return false;
    if (out)
        *out = text;
    return true;
}

// An element built from the document for one check: detached, freed when the check ends.
class CStatementsBuilt
{
public:
    // Takes ownership of the node, which may be null, so the result of BuildXML can be passed in
    // directly and tested through Get().
    CStatementsBuilt(const XMLTree& tree, XMLNode* node) : m_tree(tree), m_pNode(node) {}
    // The node is released through the tree, so the tree must outlive this object, and pointers
    // into the node end with it.
    ~CStatementsBuilt()
    {
        if (m_pNode)
            m_tree.DeleteNode(m_pNode);
    }
    // Two copies would both delete the same node.
    CStatementsBuilt(const CStatementsBuilt&) = delete;
    CStatementsBuilt& operator=(const CStatementsBuilt&) = delete;
    XMLNode* Get() const { return m_pNode; }

private:
    const XMLTree& m_tree;
    XMLNode* m_pNode;
};

// The boxes of the VAT statement in the order they are ticked, with their point.
struct CVatBox
{
    // The element name without its namespace prefix. It must be a literal or otherwise permanent
    // text, because CVatTicks keeps views of it.
    const char16_t* name;
    // A letter from 'a' to 'm', since it indexes the 13 counters of CVatTicks directly.
    char point;
};
constexpr CVatBox kVatBoxes[] = {
    {u"a-pont", 'a'},
    {u"b-pont-1", 'b'}, {u"b-pont-G", 'b'}, {u"b-pont-H", 'b'}, {u"b-pont-I", 'b'}, {u"b-pont-J", 'b'},
    {u"b-pont-K", 'b'}, {u"b-pont-L", 'b'}, {u"b-pont-M", 'b'}, {u"b-pont-R", 'b'}, {u"b-pont-N", 'b'},
    {u"b-pont-S", 'b'}, {u"b-pont-T", 'b'}, {u"b-pont-V", 'b'}, {u"b-pont-P", 'b'},
    {u"c-pont-6", 'c'}, {u"c-pont-2", 'c'}, {u"c-pont-7", 'c'}, {u"c-pont-8", 'c'}, {u"c-pont-5", 'c'},
    {u"e-pont-1", 'e'}, {u"e-pont-8", 'e'}, {u"e-pont-9", 'e'}, {u"e-pont-7", 'e'},
    {u"f-pont-penzforgalom", 'f'},
    {u"g-pont-1", 'g'}, {u"g-pont-2", 'g'},
    {u"i-pont", 'i'},
    {u"j-pont", 'j'}, {u"j-pont-2", 'j'},
    {u"k-pont-1", 'k'}, {u"k-pont-2", 'k'},
    {u"l-pont-1", 'l'},
    {u"m-pont-1", 'm'}, {u"m-pont-2", 'm'},
};

// The ticked boxes of one statement and their counts per point.
class CVatTicks
{
public:
    // Reads each box once, by looking for prefix plus name under the section. The presence of the
    // element makes the tick; its text is not read.
    CVatTicks(const XMLTree& tree, const XMLNode* section, const QString& prefix)
    {
        for (const CVatBox& box : kVatBoxes) {
            if (!StatementsFind(tree, section, prefix + QString::fromUtf16(box.name)))
                continue;
            m_ticked.push_back(box.name);
            ++m_counts[box.point - 'a'];
        }
    }
    // Ticked, by the local name without "-pont": "b-H" for "b-pont-H", "a" for "a-pont".
    bool operator()(std::u16string_view shortName) const
    {
        // The first letter is the point and the rest the suffix, with no hyphen in the argument:
        // "bH" becomes "b-pont-H", "c7" becomes "c-pont-7". A name that is not in kVatBoxes reads
        // as unticked without any warning, so spelling matters in the rules.
        std::u16string full(shortName.substr(0, 1));
        full += u"-pont";
        if (shortName.size() > 1) {
            full += u'-';
            full += shortName.substr(1);
        }
        return std::find(m_ticked.begin(), m_ticked.end(), full) != m_ticked.end();
    }
    int Count(char point) const { return m_counts[point - 'a']; }
    // Adds up ticked boxes, not points: with c7, c8 and f ticked, Sum("cf") is 3. A letter without
    // boxes in the table, such as 'd', adds 0.
    int Sum(std::string_view points) const
    {
        int sum = 0;
        for (char point : points)
            sum += Count(point);
        return sum;
    }
    bool Any(std::initializer_list<std::u16string_view> names) const
    {
        return std::any_of(names.begin(), names.end(), [this](std::u16string_view n) { return (*this)(n); });
    }

private:
    std::vector<std::u16string_view> m_ticked;
    // One counter for each letter from 'a' to 'm'; a box for a later point needs a larger array.
    int m_counts[13] = {};
};

// One member of the company: its position text and person data.
struct CStatementsMember
{
    // Section number, slash and the member's own number, put in front of the messages about this
    // member.
    QString position;
    // Not owned: it points into the checked XML or into the group built from the document, and is
    // valid only as long as that is.
    const XMLNode* person;
};

} // namespace

// Returns the result of the head's own check, or 0 when there is no head, when a nested check is
// already running, or when the check throws. A 0 therefore does not tell whether the check ran.
int CXmlChecker::RunNestedControlCheck(IFormNode* head)
{
    if (!head || m_nNestedChecks > 0)
        return 0;
    // The inner check sets the walk flag, its own deleted flag and document, and parses anew;
    // the outer walk and report read them after it.
    CFlagsGuard guard(*this);
    // Raised before the call, so that if the head's check comes back here it gets 0 at once. This
    // limits nesting to one level and stops statements that check each other from recursing
    // without end.
    ++m_nNestedChecks;
    int result = 0;
    // Nothing may escape from this block: the counter is lowered after it, and a counter left
    // raised would suppress every later nested check.
    try {
        result = head->CheckXml(nullptr);
    } catch (...) {
        TracePrint(u"CXmlChecker::RunNestedControlCheck: the control check threw");
        result = 0;
    }
    --m_nNestedChecks;
    return result;
}

// Runs the control check of the small-taxpayer heads of the document when the request itself does
// not contain that statement. The request is taken to be two levels above the section.
void CXmlChecker::RefreshSmallTaxpayerHeads(const XMLTree& tree, const XMLNode* section)
{
    const XMLNode* request = section && section->parent ? section->parent->parent : nullptr;
    if (!request || !m_pDoc || StatementsFind(tree, request, u"ck:Adatlap/ck:KisadózóiNyilatkozat"))
        return;
    // Kept in a local, so the loop goes on with the document it began with whatever a nested check
    // does to m_pDoc.
    IFormDocument* doc = m_pDoc;
    CFormHeadSearch search;
    for (IFormNode* head = doc->FindFirstHead(search, kStatementHeadName); head; head = doc->FindNextHead(search))
        RunNestedControlCheck(head);
}

// First come the rules on combinations of boxes, which need just the section; then the two tied to
// the company form; last the comparison with the small-taxpayer heads, which needs the document.
// The rules do not stop one another, so one wrong combination may add several findings.
void CXmlChecker::CheckAfaNyilatkozat(XMLTree& tree, const XMLNode* section, CheckMessageList& findings,
                                      const QString& prefix)
{
    CTraceScope scope(u"CXmlChecker::CheckAfaNyilatkozat");
    if (!section)
        return;
    const CVatTicks t(tree, section, prefix);
    // The company form of the request (section, group, request); missing matches no form.
    std::int32_t companyForm = -1;
    if (const XMLNode* request = section->parent ? section->parent->parent : nullptr)
        tree.GetAttributeInt(request, u"Cégforma", companyForm);

    auto add = [&](const char16_t* message) { findings.append({QString::fromUtf16(message), 3}); };
    const int c = t.Count('c');
    // True when c7 is the single ticked box of point c. With c7 and c8 both ticked the count is 2
    // and this is false.
    const bool onlyC7 = c == 1 && t(u"c7");

    if (t.Sum("abcefgijkm") == 0)
        add(u"Az összes közül legalább egy elemet jelölni kell.");
    // A statement with nothing ticked gets this message as well as the previous one; with only an
    // e box ticked it gets this one alone.
    if (t.Sum("abc") == 0)
        add(u"Az áfa-alanyiságra, illetve az áfa-adózási módra vonatkozóan legalább egyik nyilatkozat jelölése kötelező. (Adószám-kérés esetén \"Az áfa-alanyiság kizárása\",vagy \"Az áfa-fizetési kötelezettség megállapításának módja\" vagy az \"Áfa-mentesség\" rovatok egyikének jelölése kötelező.) ");
    // Of point e only e1 and e7 conflict with point a; e8 and e9 stay allowed, which is the
    // exception the second message explains. Both messages are added for the one breach.
    if (t(u"a") && (t(u"e1") || t(u"e7") || t.Sum("bcfgjk") > 0)) {
        add(u"Ha az áfa-alanyiság kizárása rovat bármelyik nyilatkozata jelölt (1-es, vagy 2-es, vagy 3-as kód), akkor a következő rovatok nem jelölhetők: 'Bejelentés az Áfa tv. 89/A. §-a vagy 96. §-a alapján', 'Az Áfafizetési kötelezettség megállapításának módja', 'Áfamentesség, Bejelentés az Áfa tv. 49/A. § (2) vagy (3) bekezdése alapján, Közösségi adószém igénylése, illetve bejelentés az Áfa tv. 20. §-a és 257/B. §-a alapján', 'Az MNB- vagy EKB-árfolyam alkalmazásának bejelentése az Áfa tv. 80. § (2) bekezdés b) pontja vagy 80/A. §-a alapján', 'Pénzforgalmi elszámolás választásával kapcsolatos nyilatkozat'.\n");
        add(u"Kivéve: az 1-es kód jelölése ('Nem minősülünk az általános forgalmi adó alanyának az Áfa tv. 5. §-a szerint') esetén a nem adóalany jogi személy közösségen belüli beszerzésre vonatkozóan közösségi adószámot kérhet az Áfa tv. 20. §-a és 257/B. §-a alapján, tehát a közösségi adószám megállapÁtását eredményező nyilatkozatok között 8-as vagy 9-es kód jelölhető.");
    }
    // These eight codes need b1 beside them. G, I, J, K and L are not in the list and may stand
    // without it.
    if (t.Any({u"bH", u"bM", u"bN", u"bR", u"bP", u"bS", u"bT", u"bV"}) && !t(u"b1"))
        add(u"Ha különös adózási mód, vagy adómentesség helyett választja az általános szabályokat, a megfelelő kódot és az 1-es kódot is jelölni kell. (A következő kódok bármelyikének jelölése esetén az 1-es kódot is jelölni kell: H, M, R, N, S, T, V, P.) ");
    if ((t(u"bI") || t(u"bJ")) && !t(u"bG"))
        add(u"Az I-kóddal vagy J-kóddal jelölt nyilatkozat esetén a G-kódot is jelölni kell. (Az I-kód vagy J-kód jelölése esetén a G-kódot is jelölni kell.) ");
    if (t(u"bH") && t.Any({u"bG", u"bI", u"bJ"}))
        add(u"A viszonteladói tevékenység egészére tett lemondó nyilatkozat kizárja az ezzel ellentétes nyilatkozatot. (A H-kód jelölése esetén a G, I, J kód bármelyikének jelölése kizárt.) ");
    if (t(u"bS") && t(u"bT"))
        add(u"Az ingatlan bérbeadása tevékenységre vonatkozóan csak az egyik nyilatkozat jelölhető. (Az S és T kód együttesen nem jelölhető.) ");
    if (t(u"bV") && t(u"bP"))
        add(u"Az ingatlan értékesítése tevékenységre vonatkozóan csak az egyik nyilatkozat jelölhető. (A V és P kód együttesen nem jelölhető.) ");
    // c8 needs c7, and the next rule lets the pair through: c is then 2, but none of c6, c2 and c5
    // is ticked.
    if (t(u"c8") && !t(u"c7"))
        add(u"Kompenzációs rendszer melletti alanyi adómentesség választása esetén a kompenzációs rendszer választását is jelölni kell. (A 8-as kód jelölése esetén a 7-es kódot is jelölni kell.)");
    if (c > 1 && t.Any({u"c6", u"c2", u"c5"}))
        add(u"Az áfa-mentességre vonatkozóválasztás csak önmagában jelölhető. (A 6-os, 2-es, 5-ös kód bármelyikének jelölése esetén a 6-os, 2-es, 5-ös, 7-es, 8-as kódok közül másik nem jelölhető.) ");
    // The one exemption allowed beside these codes is c7 on its own: bG with c7 passes, bG with c7
    // and c8 does not.
    if (t.Any({u"bG", u"bH", u"bI", u"bJ", u"bK", u"bL", u"bM", u"bR"}) && c > 0 && !onlyC7)
        add(u"Áfa-mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovat következő kódjainak valamelyike jelölt, az \"Áfa-mentesség\" rovatban kizárólag a 7-es kód lehet jelölt: G, H, I, J, K, L, U, M, R.) ");
    // Covers b1 without S, T, V or P. Ticking one of those four lifts the restriction, so b1, bS
    // and c2 pass here, and the next rule then bars just c6.
    if (t(u"b1") && !t.Any({u"bS", u"bT", u"bV", u"bP"}) && c > 0 && !onlyC7)
        add(u"Áfa- mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovatban az 1-es kód önmagában jelölt, és az S-, T-, V-, P-kódok egyike sem jelölt az 1-es kóddal együtt, akkor az \"Áfa-mentesség\" rovatban kizárólag a 7-es kód lehet jelölt. ) ");
    if (t.Any({u"bS", u"bT", u"bV", u"bP"}) && t(u"c6"))
        add(u"Áfa-mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovatban az S-, T-, V-, P-kódok valamelyike jelölt, akkor az \"Áfa-mentesség\" rovatban a 6-os kód nem jelölhető, a többi kód igen: 2, 7, 8, 5.) ");
    // Stricter than the rules above: with N even c7 alone is refused.
    if (t(u"bN") && c > 0)
        add(u"Áfa-mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovat N-kódja jelölt, akkor az \"Áfa-mentesség\" rovatban egy kód sem lehet jelölt.) ");
    if (t(u"e8") && t(u"e9"))
        add(u"Ellentmondó nyilatkozat a közösségi adószám megállapítását eredményező nyilatkozatok között. (Ha a közösségi adószám megállapítását eredményező nyilatkozatok között a 8-as vagy 9-es kód jelölt, akkor a 8-as vagy 9-es kódok közül a másik nem jelölhető.) ");
    // c6 and c7 are not in this list and do not conflict with point f.
    if (t.Any({u"c2", u"c8", u"c5"}) && t.Count('f') > 0)
        add(u"Pénzforgalmi elszámolás választása az alanyi mentességgel egyidejűleg kizárt az Áfa-törvény 196/B. § (1) bek. c) pontja alapján. („A pénzforgalmi elszámolás” választását jelentő nyilatkozat nem jelölhető, ha az adózó alanyi mentességet választott, tehát az \"Áfa-mentesség\" rovatban az alábbi kódok valamelyike jelölt: 2, 8, 5.) ");
    // Stricter than the general rule for point a: for this company form e8 and e9 are refused too.
    if (companyForm == 12 && t.Sum("bcefgijkl") > 0)
        add(u"A 12-es cégformához csak az a) választható! ");
    if (companyForm == 16 && t.Sum("bc") > 0)
        add(u"A 16-os cégformához b) és/vagy c) nem választható! ");
    if (t(u"j") && t(u"j2"))
        add(u"Bejelentés az Áfa tv. 49/A. § (2) vagy (3) bekezdése alapján jelölésekor a nyilatkozat 1. és 2. kódnégyzete együtt nem jelölhető. ");
    if (t(u"k1") && t(u"k2"))
        add(u"Az MNB- vagy EKB-árfolyam alkalmazásának bejelentése az Áfa tv. 80. § (2) bekezdés b) pontja vagy 80/A. §-a alapján jelölésekor a nyilatkozat kódnégyzetei együtt nem jelölhetők. ");
    if (t(u"m1") && t(u"m2"))
        add(u"Társasági adó devizában történő megfizetésével kapcsolatos nyilatkozat: Egymást kizáró nyilatkozatok együtt nem jelölhetők. ");
    // The two rules keyed to the codes 2 and 3 of point a) are not applied: a box is read by
    // its presence only and carries no code.

    // Point i) and the small-taxpayer statement exclude each other.
    IFormDocument* doc = m_pDoc;
    // Without a document the findings on the boxes stand and the comparison with the other
    // statement is left out.
    if (!doc)
        return;
    CFormHeadSearch search;
    // The search object carries the position from here into whichever loop below runs, so no other
    // search may be started on it in between.
    IFormNode* first = doc->FindFirstHead(search, kStatementHeadName);
    if (t(u"i")) {
        // The first head decides. An empty one does not count as a statement and raises no
        // conflict.
        if (first && !first->IsEmpty())
            findings.append({kKivaKataMessage, 3});
        if (doc->HasStructureTree()) {
            // Stops at the first empty head as well as at the end of the list. The images are set
            // even when the first test found no conflict, though with an empty first head the loop
            // does nothing.
            for (IFormNode* head = first; head && !head->IsEmpty(); head = doc->FindNextHead(search))
                head->SetHeadStateImageIdx(3);
        }
        return;
    }
    // Reached only with point i) unticked. The results are dropped, and if this check is itself
    // nested, each call returns at once without checking.
    for (IFormNode* head = first; head && !head->IsEmpty(); head = doc->FindNextHead(search))
        RunNestedControlCheck(head);
}

// Returns 1 when there is no statement or no item in it, otherwise the highest result of the rows
// added. A KIVA tick or an unsuitable company form ends the check before any taxpayer is looked
// at.
int CXmlChecker::CheckSmallTaxpayerStatement(XMLTree& tree, XMLNode* statement, const QString& rowText,
                                             ICheckListControl* list, const QString& prefix)
{
    CTraceScope scope(u"CXmlChecker::CheckSmallTaxpayerStatement");
    if (!statement)
        return 1;
    // An empty prefix selects element names without namespace prefixes. Any other value selects
    // the fixed prefixes written in the literals below; the prefix passed in is used itself only
    // for the VAT names.
    const bool bare = prefix.isEmpty();
    auto name = [bare](const char16_t* prefixed, const char16_t* plain) {
        return QString::fromUtf16(bare ? plain : prefixed);
    };
    IFormDocument* doc = m_pDoc;

    // 1. The KIVA tick of the VAT statement beside it (the request names it "afa:"), else of
    // the statement built from the document's head.
    const QString vatNames[] = {prefix + QStringLiteral("ÁfaNyilatkozat"), QStringLiteral("afa:ÁfaNyilatkozat")};
    const QString tickNames[] = {prefix + QStringLiteral("i-pont"), QStringLiteral("afa:i-pont")};
    // Tries both tick names whichever name the statement was found under, so the two need not
    // agree in prefix.
    auto ticked = [&](const XMLNode* vat) {
        return StatementsFind(tree, vat, tickNames[0]) || StatementsFind(tree, vat, tickNames[1]);
    };
    bool kiva = false;
    const XMLNode* vat = StatementsFind(tree, statement->parent, vatNames[0]);
    if (!vat)
        vat = StatementsFind(tree, statement->parent, vatNames[1]);
    // A VAT statement in the XML settles the question: if its tick is missing, the document is not
    // asked.
    if (vat) {
        kiva = ticked(vat);
    } else if (doc) {
        CFormHeadSearch search;
        IFormNode* head = doc->FindFirstHead(search, vatNames[0]);
        if (!head)
            head = doc->FindFirstHead(search, vatNames[1]);
        if (head) {
            // Lives just for this block, as nothing but the yes or no is kept. BuildXML may give
            // no node, hence the test of Get().
            const CStatementsBuilt built(tree, head->BuildXML(tree));
            kiva = built.Get() && ticked(built.Get());
        }
    }

    // 2. KIVA excludes KATA: that one row and nothing else.
    CheckMessageList findings;
    if (kiva) {
        findings.append({kKivaKataMessage, 3});
        return AddListRows(tree, statement, rowText, nullptr, findings, list);
    }

    // 3. The company-form-dependent group; built from the document when the checked XML lacks
    // it. The built group stays detached (the filed XML is not changed) and is freed at the end.
    XMLNode* request = statement->parent ? statement->parent->parent : nullptr;
    const QString groupName = name(u"ck:CégformátólFüggőAdatok", u"CégformátólFüggőAdatok");
    const XMLNode* group = StatementsFind(tree, request, groupName);
    // Declared at function level because the members collected below point into the built group
    // until the last taxpayer has been compared; an owner inside the if block would free it too
    // early.
    std::unique_ptr<CStatementsBuilt> builtGroup;
    if (!group && doc) {
        if (IFormNode* node = doc->RequestChild(groupName)) {
            builtGroup = std::make_unique<CStatementsBuilt>(tree, node->BuildXML(tree));
            group = builtGroup->Get();
        }
    }

    // 4. The company form must allow the statement.
    std::int32_t companyForm = 0;
    // A missing request or a failed read gives 0, which is none of the permitted forms, so the
    // statement is refused.
    if (!request || tree.GetAttributeInt(request, u"Cégforma", companyForm) != 0)
        companyForm = 0;
    if (companyForm != 3 && companyForm != 6 && companyForm != 11) {
        // Without a list there is no row to add, so the result is returned directly.
        if (!list)
            return 3;
        findings.append({QStringLiteral("A kérelem nem tartalmazhat kisadózói nyilatkozatot!"), 3});
        return AddListRows(tree, statement, rowText, nullptr, findings, list);
    }

    // 5. The members of the sections the company form names, by name (UTF-16 order; members of
    // one name in the order collected).
    std::multimap<QString, CStatementsMember> members;
    QStringList sections;
    QString personPath;
    if (companyForm == 11) {
        sections << name(u"r0111:Cégtulajdonos", u"Cégtulajdonos");
        // Here the person data lies directly under the owner, while for the other two forms it
        // sits one level deeper, under the natural person.
        personPath = name(u"szm:Személymutató", u"Személymutató");
    } else {
        if (companyForm == 3) {
            sections << name(u"r0103:KözkeresetiTársaságTagjai", u"KözkeresetiTársaságTagjai");
        } else {
            sections << name(u"r0106:BetétiTársaságBeltagja", u"BetétiTársaságBeltagja")
                     << name(u"r0206:BetétiTársaságKültagja", u"BetétiTársaságKültagja");
        }
        personPath = name(u"tsz:TermészetesSzemély/szm:Személymutató", u"TermészetesSzemély/Személymutató");
    }
    const QString nameElement = name(u"nev:Név", u"Név");
    const QString taxIdElement = name(u"aj:AdóazonosítóJel", u"AdóazonosítóJel");
    for (const QString& sectionName : std::as_const(sections)) {
        const XMLNode* section = StatementsFind(tree, group, sectionName);
        if (!section)
            continue;
        QString rovat;
        tree.GetAttribute(section, u"rovat", rovat);
        // Section "1" with member number "2" gives the position "1/2".
        rovat += u'/';
        for (int i = 0; i < section->GetChildCount(); ++i) {
            const XMLNode* sub = section->GetChild(i);
            if (!sub || !sub->IsElement())
                continue;
            QString number;
            tree.GetAttribute(sub, u"sorszám", number);
            // An entry without person data at this path is skipped and cannot be matched to a
            // taxpayer.
            const XMLNode* person = StatementsFind(tree, sub, personPath);
            if (!person)
                continue;
            QString key;
            tree.GetPathText(person, key, nameElement);
            // A member stored under an empty name is not matched, because step 6 looks up
            // non-empty names only.
            members.emplace(key, CStatementsMember{rovat + number, person});
        }
    }

    // 6. Each small taxpayer; all of them, also in quick mode.
    const QString ssnElement = name(u"ck:TársadalombiztosításiAzonosítóJel", u"TársadalombiztosításiAzonosítóJel");
    const QString addressElement = name(u"tc:TagoltCím", u"TagoltCím");
    const QString fullTime = name(u"ck:Főállású", u"Főállású");
    const QString insurance = name(u"ck:BiztosításLétrejön", u"BiztosításLétrejön");
    const QString higherTax = name(u"ck:MagasabbÖsszegűTételesAdó", u"MagasabbÖsszegűTételesAdó");
    // A member's address lies under the residence, a taxpayer's directly under the item; both
    // paths end at the same kind of element, so their serialised texts can be compared.
    const QString residence = name(u"szm:Lakóhely/tc:TagoltCím", u"Lakóhely/TagoltCím");
    const QString foreignResidence = name(u"szm:KülföldiLakóhely/tc:TagoltCím", u"KülföldiLakóhely/TagoltCím");
    int result = 1;
    int k = 0;
    for (int i = 0; i < statement->GetChildCount(); ++i) {
        XMLNode* item = statement->GetChild(i);
        if (!item || !item->IsElement())
            continue;
        // Counts elements only, so it can fall behind i when other nodes stand between them. It is
        // the taxpayer's number in the rows.
        ++k;
        // The list is reused, so without this the findings of one taxpayer would be repeated under
        // the next.
        findings.clear();
        QString taxpayerName;
        if (!StatementsHasText(tree, item, nameElement, &taxpayerName)) {
            findings.append({QStringLiteral("A kisadózó neve nincs megadva"), 3});
            taxpayerName.clear();
        }
        CheckTaxIdText(tree, item, taxIdElement, findings, QString());
        QString ssn;
        if (!StatementsHasText(tree, item, ssnElement, &ssn) || ssn.size() != 9)
            findings.append({QStringLiteral("A kisadózó társadalombiztosítási aonosító jele hiányzik, vagy hibásan van megadva"), 3});
        const XMLNode* address = StatementsFind(tree, item, addressElement);
        if (!address)
            findings.append({QStringLiteral("A kisadózó címe nincs megadva"), 3});
        else
            CheckAddress(tree, address, findings, QString(), ShowWarning(), nullptr, QStringLiteral("tc:"),
                         QStringLiteral("orszag:"));
        // Insurance or the higher tax presupposes the full-time entry. What decides is whether the
        // elements have text, not what it says.
        if (!StatementsHasText(tree, item, fullTime)
            && (StatementsHasText(tree, item, insurance) || StatementsHasText(tree, item, higherTax)))
            findings.append({QStringLiteral("Nincs bejelölve, hogy a kisadózó tag főállású"), 3});

        // Without a name there is nothing to look up; the missing name has already been reported
        // above.
        if (!taxpayerName.isEmpty()) {
            const auto [from, to] = members.equal_range(taxpayerName);
            if (from == to) {
                findings.append({taxpayerName + QStringLiteral(" - Nincs ilyen nevü tag megadva"), 3});
            } else {
                QString taxId;
                // If the taxpayer has no tax number this stays empty and cannot equal a member's,
                // which is non-empty once read, so each candidate then gets a mismatch.
                StatementsHasText(tree, item, taxIdElement, &taxId);
                QString taxpayerAddress;
                if (address)
                    tree.ToString(address, taxpayerAddress, {}, {}, -1);
                QStringList texts;
                bool matched = false;
                // Members may share a name, so each candidate is tried until one agrees in both
                // tax number and address. If the first differs in tax number and the second agrees
                // in both, the text gathered for the first is dropped and nothing is reported.
                for (auto it = from; it != to && !matched; ++it) {
                    const CStatementsMember& member = it->second;
                    const qsizetype before = texts.size();
                    QString memberTaxId;
                    if (!StatementsHasText(tree, member.person, taxIdElement, &memberTaxId) || memberTaxId != taxId)
                        texts << member.position + QStringLiteral(" A tag adóazonosító jele nem egyezik meg a kisadózó adóazonosítójával");
                    const XMLNode* memberAddress = StatementsFind(tree, member.person, residence);
                    // The foreign residence is used only when there is no domestic one.
                    if (!memberAddress)
                        memberAddress = StatementsFind(tree, member.person, foreignResidence);
                    if (!memberAddress) {
                        texts << member.position + QStringLiteral(" A tag cime nincs kitöltve");
                    } else {
                        QString memberText;
                        tree.ToString(memberAddress, memberText, {}, {}, -1);
                        // An exact comparison of the serialised addresses, so any difference in
                        // spelling or structure counts as a different address.
                        if (memberText != taxpayerAddress)
                            texts << member.position + QStringLiteral(" A tag cime nem egyezik meg a kisadozó címével");
                    }
                    // No text added since before means that this member agreed on both points.
                    // Comparing with the earlier size is needed because texts still holds those of
                    // the previous candidates.
                    matched = texts.size() == before;
                }
                if (!matched) {
                    for (const QString& text : std::as_const(texts))
                        findings.append({text, 3});
                }
            }
        }
        // Called for each taxpayer, also with no findings. Taking the maximum keeps a high result
        // from being lowered by a later taxpayer.
        result = std::max(result, AddListRows(tree, statement, rowText, item, findings, list, QString::number(k)));
    }
    return result;
}
