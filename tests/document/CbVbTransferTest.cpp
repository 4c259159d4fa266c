// Filling a company form from other documents (the source kinds, the transfer file, contract
// templates), merging documents, temporary file names, and the automation host's values.

#include "document/ContractTemplateSource.h"
#include "document/KvrEditorDocCbVb.h"
#include "tests/document/NameChainSupport.h"
#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditMulti.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <set>

namespace {

using pagetest::CDocFixture;

// Takes the place of the form under test. Overriding the fill keeps the real reading of the XML
// out of the way, so a test can check which tree and which option bits arrive. Tests that need an
// effect on the controls set the fill callback.
class RecordingTransferDoc : public CKvrEditorDocCbVb
{
public:
    void FillDocumentFromXml(XMLNode* root, int options) override
    {
        QString text;
        // The tree is kept as text, not as a node pointer, so a recorded fill stays readable
        // whatever happens to the nodes after the call.
        Xml().ToString(root, text, {}, {}, -1);
        // Line breaks go out so that a searched fragment cannot be split by the writer's layout.
        // The removal changes text in place; the result is then copied into the record.
        fills.push_back({options, text.remove(QStringLiteral("\r\n"))});
        if (fill)
            fill(root);
    }
    // What the fill does to the form beside being recorded (none: nothing).
    std::function<void(XMLNode* root)> fill;
    struct Fill
    {
        // Option bits as passed in. A merge gives 1 | 8 = 9 for its first fill and 2 | 8 = 10 for
        // the next.
        int options;
        QString tree;
    };
    std::vector<Fill> fills;
};

// A source document as the shell would open it: its form type, and the filing XML it builds.
struct SourceDef
{
    // These defaults also describe a path that no test has registered: the source opens as a
    // change registration but has no XML to give.
    bool opens = true;
    int formType = kFormChangeRegistration;
    QString xml; // empty: builds nothing
};

// Builds the smallest filing the transfer can compare: a root, one request element with its
// company form, and one name. The value goes in unescaped, so a caller must pass it ready for XML
// ("A &amp;amp; B", not a bare ampersand). All three arguments are substituted in one pass, so a
// percent sign in the value is not taken for a place marker.
QString RequestXml(const QString& requestName, const QString& companyForm, const QString& value)
{
    return QStringLiteral("<ny:Nyomtatvány><%1 Cégforma=\"%2\"><vk:Adatlap><nev:Név>%3</nev:Név></vk:Adatlap></%1>"
                          "</ny:Nyomtatvány>")
        .arg(requestName, companyForm, value);
}

// A contract template that loads as told and answers with its own request element or none.
class FakeTemplate : public IContractTemplateSource
{
public:
    // Static because the factory makes the template inside the transfer, where a test has no
    // instance to set up. SetUp puts loads and fits back to true, so a test that turns one off
    // does not affect the next.
    static inline bool loads = true;
    static inline bool fits = true;
    static inline QString seenRequest;
    bool Load(const QString&, int, int) override { return loads; }
    // The same number the tests report as the file's kind for a contract template.
    int FormCode() const override { return 18; }
    XMLNode* GetXML(XMLNode* request) override
    {
        // Noting the name of the element received lets a test tell whether the request itself or
        // the whole filing root was handed over.
        seenRequest = request ? request->GetName() : QString();
        // Null is how a template of another company form answers; the transfer must then leave the
        // form alone.
        if (!fits)
            return nullptr;
        XMLTree tree;
        XMLNode* element = nullptr;
        // The company name differs from the one in the form's own XML, so the written file shows
        // whose request went into it.
        tree.Parse(QStringLiteral("<vk:VáltozásbejegyzésiKérelem Cégforma=\"09\"><vk:Adatlap><nev:Név>Szerződés Kft"
                                  "</nev:Név></vk:Adatlap></vk:VáltozásbejegyzésiKérelem>"),
                   element);
        return element;
    }
};

// Drives the transfer and merge commands with their outside services replaced by lambdas. What
// those services answer comes from the members below, and what they were asked is recorded there.
// The services are set through static functions while the lambdas capture this fixture, so setting
// them and clearing them must stay paired.
class CbVbTransferTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        m_cb = new RecordingTransferDoc;
        // m_doc takes over the object and m_cb remains a plain pointer to it, valid as long as
        // m_doc is not reset again.
        m_doc.reset(m_cb);
        m_cb->m_eFormDocType = kFormChangeRegistration;
        m_cb->m_strVersion = QStringLiteral("4.5.0");
        m_cb->m_strModified = QStringLiteral("2026-01-02");
        m_cb->m_strBusinessType = QStringLiteral("09");
        CKvrEditorDoc::SetXmlImportTempFolder(m_temp.path());
        CKvrEditorDocCbVb::CompanyFormServices services;
        services.chooseSourceFile = [this](const QString& title, const QString& filter) {
            m_dialogs << title + u'|' + filter;
            return m_chosen;
        };
        // The file's kind goes out through formType, which is m_kind; the first output is a fixed
        // 8. Returning false plays a probe that could not tell what the file is.
        services.getDocType = [this](const QString& path, int& kind, int& formType) {
            m_probed << path;
            kind = 8;
            formType = m_kind;
            return m_kindKnown;
        };
        // Writes the call down as name|companyForm|mergeSource with the flags as 1 or 0, so a
        // merge of 1.vyx leaves "1.vyx|1|1".
        services.openFormSource = [this](const QString& path, bool companyForm, bool mergeSource) {
            m_opened << QStringLiteral("%1|%2|%3").arg(QFileInfo(path).fileName()).arg(companyForm).arg(mergeSource);
            // Looking with count first keeps an unregistered path from being added to the map.
            const SourceDef def = m_sources.count(path) ? m_sources[path] : SourceDef{};
            if (!def.opens)
                return std::unique_ptr<CKvrEditorDoc>();
            auto doc = std::make_unique<CKvrEditorDoc>();
            doc->m_eFormDocType = def.formType;
            // The XML is filed under the document's address because buildFilingXml later receives
            // nothing but the document.
            m_built[doc.get()] = def.xml;
            return doc;
        };
        services.buildFilingXml = [this](CKvrEditorDoc& source, bool full) {
            XMLNode* root = nullptr;
            // The form's own XML is given only for a full build; a request for less gets nothing.
            // A test that sees the own request used therefore also shows that the full build was
            // asked for.
            const QString xml = &source == m_cb ? (full ? m_ownXml : QString()) : m_built[&source];
            // With empty text the root stays null, which is how a source without filing XML
            // reports itself. Otherwise the text is parsed into the source's own tree.
            if (!xml.isEmpty())
                source.Xml().Parse(xml, root);
            return root;
        };
        CKvrEditorDocCbVb::SetCompanyFormServices(services);
        SetContractTemplateSourceFactory([] { return std::make_unique<FakeTemplate>(); });
        FakeTemplate::loads = true;
        FakeTemplate::fits = true;
    }
    void TearDown() override
    {
        // The hooks hold lambdas that point into this fixture, so they are emptied before the base
        // class takes its part down. A later test would otherwise call into a destroyed object.
        SetContractTemplateSourceFactory({});
        CKvrEditorDocCbVb::SetCompanyFormServices({});
        CKvrEditorDoc::SetXmlImportTempFolder({});
        CDocFixture::TearDown();
    }
    QStringList Boxes() const
    {
        QStringList texts;
        // Forty characters are enough to tell the messages apart. Expected texts must be cut at
        // the same length, while a shorter message, such as the one on differing company forms, is
        // compared whole.
        for (const platform::TaskDialogParams& box : m_services.MessageBoxes())
            texts << box.mainInstruction.left(40);
        return texts;
    }
    // The transfer files written (registered for deletion), with their bytes.
    QStringList TransferFiles() const
    {
        QStringList files;
        // The cast is needed because this method is const and the accessor is used on a non-const
        // object; the list is only read. The "vbk" prefix separates transfer files from other
        // registered temporary files.
        for (const QString& path : const_cast<platform::CHeadlessAppServices&>(m_services).TempFiles().Files())
            if (QFileInfo(path).fileName().startsWith(u"vbk"))
                files << path;
        return files;
    }

    QTemporaryDir m_temp;
    RecordingTransferDoc* m_cb = nullptr;
    QString m_chosen;
    // This form's own filing XML (a change registration of company form 09).
    QString m_ownXml = RequestXml(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("09"), QStringLiteral("Saját"));
    // What the probe reports, kept apart from SourceDef::formType, which the opened document
    // carries. The two may disagree: one row below probes as 1 and opens as 5, and must be
    // refused.
    int m_kind = kFormChangeRegistration;
    bool m_kindKnown = true;
    std::map<QString, SourceDef> m_sources;
    std::map<const CKvrEditorDoc*, QString> m_built;
    QStringList m_dialogs;
    QStringList m_probed;
    QStringList m_opened;
};

// Exactly the first 40 characters of the message, to match what Boxes() returns.
const QString kMismatch = QStringLiteral("A betöltendő fájlban lévő adatok nem fel");

// Runs the transfer for one form against many kinds of source. The rows show how far each gets:
// some are refused before anything is opened, some are opened and then fail the comparison, and
// the rest end in a written transfer file.
TEST_F(CbVbTransferTest, SourceKindsTable)
{
    struct Case
    {
        const char* name;
        QString file;
        int kind;
        bool known;
        SourceDef source;
        // A nonzero value is queued as the reply to the template question before the transfer
        // starts.
        int templateAnswer; // 0: no question expected
        QStringList boxes;  // first 40 characters of each
        // Differs from written for sources that were opened and then refused: a company form 13
        // source gives opened true and written false.
        bool opened;
        bool written;       // a transfer file was written
    };
    const QString vk = QStringLiteral("vk:VáltozásbejegyzésiKérelem");
    const QString ck = QStringLiteral("ck:CégbejegyzésiKérelem");
    const Case cases[] = {
        {"wrong extension", "a.pdf", 1, true, {}, 0, {"Ez a dokumentumtípus nem tölthető be a c"}, false, false},
        {"no extension", "a", 1, true, {}, 0, {"Ez a dokumentumtípus nem tölthető be a c"}, false, false},
        {"unknown kind: the probe's own message", "a.vyx", 1, false, {}, 0, {}, false, false},
        {"change registration of the same company form", "a.vyx", 1, true,
         {true, 1, RequestXml(vk, "09", "Forrás")}, 0, {}, true, true},
        {"company registration fills a change registration", "a.vyx", 0, true,
         {true, 0, RequestXml(ck, "09", "Forrás")}, 0, {}, true, true},
        {"another company form", "a.vyx", 1, true, {true, 1, RequestXml(vk, "13", "Forrás")}, 0, {kMismatch}, true,
         false},
        {"source of another form type", "a.vyx", 1, true, {true, 5, RequestXml(vk, "09", "Forrás")}, 0, {kMismatch},
         true, false},
        {"source that does not open", "a.vyx", 1, true, {false, 1, {}}, 0, {kMismatch}, true, false},
        {"source without filing XML", "a.vyx", 1, true, {true, 1, {}}, 0, {kMismatch}, true, false},
        {"founding deed: refused unopened", "a.vyx", 8, true, {}, 0, {kMismatch}, false, false},
        {"outdated request", "a.vyx", 11, true, {}, 0, {"Az Ön által megnyitni kívánt nyomtatvány"}, false, false},
        {"other kind", "a.vyx2", 3, true, {}, 0, {kMismatch}, false, false},
        {"old contract template, No", "a.vyx2", 18, true, {}, platform::IDNO,
         {"Régi típusú szerződéminta betöltése hibá"}, false, false},
        {"contract template of the company form", "a.vyx2", 18, true, {}, platform::IDYES,
         {"Régi típusú szerződéminta betöltése hibá"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.ClearMessageBoxes();
        // The rows share one document and one service object, so files, boxes, records and the
        // modified flag of the previous row are cleared. Without this the file count below would
        // include earlier transfers.
        m_services.TempFiles().DeleteAll();
        m_cb->fills.clear();
        m_cb->SetModifiedFlag(false);
        m_opened.clear();
        m_chosen = QDir(m_temp.path()).filePath(c.file);
        m_kind = c.kind;
        m_kindKnown = c.known;
        // Registered even for rows that must not open a source, so that an empty m_opened shows
        // the refusal and not a missing entry.
        m_sources[m_chosen] = c.source;
        if (c.templateAnswer)
            m_services.ScriptAnswer({c.templateAnswer, false});
        m_cb->OnDataTransfer();
        QStringList boxes = Boxes();
        // What the form's own reading says after the transfer is not this table's business.
        if (c.written)
            boxes = boxes.mid(0, c.boxes.size());
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(!m_opened.isEmpty(), c.opened);
        EXPECT_EQ(TransferFiles().size(), c.written ? 1 : 0);
        // Refusals leave the transfer by different ways out; each must have restored the wait
        // cursor it set.
        EXPECT_EQ(m_services.WaitCursorDepth(), 0);
    }
}

// Transfers one source into the same form under changing form type and version, then reads the
// written file back. It shows that the header follows the receiving form, not the source.
TEST_F(CbVbTransferTest, TheTransferFileCarriesTheHeaderOfTheForm)
{
    m_chosen = QDir(m_temp.path()).filePath(QStringLiteral("forras.vyx"));
    // The ampersand is already escaped here. The last check expects the same spelling, so a value
    // escaped twice or written bare would fail.
    m_sources[m_chosen] = {true, 0, RequestXml(QStringLiteral("ck:CégbejegyzésiKérelem"), "09", "A &amp; B")};
    m_kind = 0;
    const struct
    {
        int formType;
        QString version;
        bool stylesheet;
        // Version 4.5.0 expects a folder part and a hyphen before the date in the namespace, 3.9.9
        // the older run-together form. An empty text means the namespace is not checked for that
        // row.
        QString xmlns; // part of the namespace written on the root
    } cases[] = {
        {kFormChangeRegistration, "4.5.0", true, "cegnyomtatvany/cegnyomtatvany-20260101#"},
        {kFormChangeRegistration, "3.9.9", true, "cegnyomtatvany20260101#"},
        {kFormCompanyRegistration, "4.5.0", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        // The three transfers write a new file each; clearing the earlier one is what makes
        // files[0] the file of this row.
        m_services.TempFiles().DeleteAll();
        m_cb->SetModifiedFlag(false);
        m_cb->m_eFormDocType = c.formType;
        m_cb->m_strVersion = c.version;
        m_cb->OnDataTransfer();
        const QStringList files = TransferFiles();
        ASSERT_EQ(files.size(), 1);
        // Four lowercase hexadecimal digits, padded with zeros, as MakeTempFileName builds them.
        static const QRegularExpression name(QStringLiteral("^vbk[0-9a-f]{4}\\.xml$"));
        EXPECT_TRUE(name.match(QFileInfo(files[0]).fileName()).hasMatch()) << files[0].toStdString();
        QFile file(files[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        // A byte order mark is accepted but not required; it must go before the comparison with
        // the start of the text.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- ");
        EXPECT_TRUE(text.startsWith(header)) << text.left(80).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("2006-2021 Modified=2026-01-02 Version=%1 -->\r\n").arg(c.version)));
        // Compares presence with the expected flag, so the company registration row fails if the
        // line appears. The searched text starts at the end of the comment, which also fixes the
        // place of the stylesheet line directly after it.
        EXPECT_EQ(text.contains(QStringLiteral("-->\r\n<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\r\n")),
                  c.stylesheet);
        if (!c.xmlns.isEmpty()) {
            EXPECT_TRUE(text.contains(c.xmlns)) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(u"A &amp; B"));
    }
}

// Follows the template path to its end: the form's own filing is built, its request is shown to
// the template, and the template's answer replaces that request under the same root.
TEST_F(CbVbTransferTest, AContractTemplatesRequestTakesThePlaceOfTheFormsOwn)
{
    m_chosen = QDir(m_temp.path()).filePath(QStringLiteral("minta.vyx2"));
    m_kind = 18;
    m_services.ScriptAnswer({platform::IDYES, false});
    m_cb->OnDataTransfer();
    // The name is that of the request, not of the ny:Nyomtatvány root around it, so the transfer
    // has to step down one level before asking.
    EXPECT_EQ(FakeTemplate::seenRequest, QStringLiteral("vk:VáltozásbejegyzésiKérelem"));
    const QStringList files = TransferFiles();
    ASSERT_EQ(files.size(), 1);
    QFile file(files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The fake answers with a bare request element, so this root can only come from the form's own
    // filing.
    EXPECT_TRUE(text.contains(u"<ny:Nyomtatvány")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Szerződés Kft"));
    EXPECT_FALSE(text.contains(u"Saját"));
}

// Checks both ways a template can fail after the user said Yes. The order of the boxes matters:
// the question, then the specific reason if there is one, then the general mismatch.
TEST_F(CbVbTransferTest, AContractTemplateOfAnotherCompanyFormLeavesTheFormAsItWas)
{
    m_chosen = QDir(m_temp.path()).filePath(QStringLiteral("minta.vyx2"));
    m_kind = 18;
    FakeTemplate::fits = false;
    m_services.ScriptAnswer({platform::IDYES, false});
    m_cb->OnDataTransfer();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Régi típusú szerződéminta betöltése hibá"),
                                    QStringLiteral("A két dokumentumban a cégforma eltérő!"), kMismatch}));
    EXPECT_TRUE(TransferFiles().isEmpty());

    // A template that does not load: only the mismatch.
    m_services.ClearMessageBoxes();
    // fits is still false here, so the missing company form message shows that a template that
    // failed to load is not asked for its XML.
    FakeTemplate::loads = false;
    m_services.ScriptAnswer({platform::IDYES, false});
    m_cb->OnDataTransfer();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Régi típusú szerződéminta betöltése hibá"), kMismatch}));
}

TEST_F(CbVbTransferTest, CancelledDialogOrSaveQuestionDoesNothing)
{
    // An empty path is how the file chooser reports a cancelled dialog.
    m_chosen.clear();
    m_cb->OnDataTransfer();
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0], QStringLiteral("Megnyitás|quillon Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||"));
    // Cancelling must end the command before the probe, not merely before a source is opened.
    EXPECT_TRUE(m_probed.isEmpty());
    EXPECT_TRUE(m_services.MessageBoxes().empty());
}

// The function creates the file along with the name, and that is what reserves it. Failure comes
// back as an empty name, so a caller has to test for it.
TEST_F(CbVbTransferTest, TemporaryNamesAreMadeExclusivelyAndNeverReused)
{
    // A number of zero or more is used as given: 0x2a becomes "002a" between the prefix and the
    // extension.
    const QString fixed = CKvrEditorDocCbVb::MakeTempFileName(m_temp.path(), QStringLiteral("xml"), QStringLiteral("vbk"), 0x2a);
    EXPECT_EQ(fixed, QDir(m_temp.path()).filePath(QStringLiteral("vbk002a.xml")));
    EXPECT_TRUE(QFileInfo(fixed).isFile());
    // The same number again: that name exists, so none is made.
    EXPECT_TRUE(CKvrEditorDocCbVb::MakeTempFileName(m_temp.path(), QStringLiteral("xml"), QStringLiteral("vbk"), 0x2a).isEmpty());
    std::set<QString> names;
    // With -1 the function picks the number itself. Since the files stay in place, fifty calls
    // must give fifty different names; insert reports false for a repeated one.
    for (int i = 0; i < 50; ++i) {
        const QString name = CKvrEditorDocCbVb::MakeTempFileName(m_temp.path(), QStringLiteral("xml"), {}, -1);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(names.insert(name).second);
    }
    EXPECT_TRUE(CKvrEditorDocCbVb::MakeTempFileName({}, QStringLiteral("xml"), {}, -1).isEmpty());
    // A folder that does not exist is not created; the call fails just as it does for an empty
    // folder name.
    EXPECT_TRUE(CKvrEditorDocCbVb::MakeTempFileName(m_temp.filePath(QStringLiteral("nincs")), QStringLiteral("xml"), {}, -1)
                    .isEmpty());
}

// Six sources cover the outcomes: 1 and 4 fit, 2 has another form type, 3 another company form, 5
// does not open, and 6 would fit but comes after the one that ends the merge.
TEST_F(CbVbTransferTest, MergingAddsEveryFittingDocumentWithoutAReset)
{
    const QString vk = QStringLiteral("vk:VáltozásbejegyzésiKérelem");
    const auto path = [&](const char* name) { return QDir(m_temp.path()).filePath(QString::fromUtf8(name)); };
    m_sources[path("1.vyx")] = {true, 1, RequestXml(vk, "09", "Első")};
    m_sources[path("2.vyx")] = {true, 0, RequestXml(vk, "09", "Más típus")};
    m_sources[path("3.vyx")] = {true, 1, RequestXml(vk, "13", "Más cégforma")};
    m_sources[path("4.vyx")] = {true, 1, RequestXml(vk, "09", "Negyedik")};
    m_sources[path("5.vyx")] = {false, 1, {}};
    m_sources[path("6.vyx")] = {true, 1, RequestXml(vk, "09", "Hatodik")};
    QString title;
    // Replaces a single hook in the set that SetUp installed; the others go on working. The lambda
    // captures locals by reference, so it must not be called once this test has returned.
    CKvrEditorDocCbVb::Services().chooseMergeFiles = [&](const QString& t, QStringList& files) {
        title = t;
        files = {path("1.vyx"), path("2.vyx"), path("3.vyx"), path("4.vyx"), path("5.vyx"), path("6.vyx")};
        return true;
    };
    m_cb->SetTitle(QStringLiteral("Cél"));
    m_cb->OnMergeDocuments();
    EXPECT_EQ(title, QStringLiteral("Cél"));
    // Every source opened as a merge source; the one that does not open ends the merge.
    EXPECT_EQ(m_opened, (QStringList{"1.vyx|1|1", "2.vyx|1|1", "3.vyx|1|1", "4.vyx|1|1", "5.vyx|1|1"}));
    // Sources 2 and 3 were opened and then passed over, and 6 was not reached, which leaves two
    // fills out of six files.
    ASSERT_EQ(m_cb->fills.size(), 2u);
    EXPECT_EQ(m_cb->fills[0].options, 1 | 8);
    EXPECT_TRUE(m_cb->fills[0].tree.contains(u"Első"));
    // The options depend on the fills already done, not on the place in the list: 4.vyx is fourth
    // in the list but second to be filled, and gets 2 | 8.
    EXPECT_EQ(m_cb->fills[1].options, 2 | 8);
    EXPECT_TRUE(m_cb->fills[1].tree.contains(u"Negyedik"));
    // In a merge an unsuitable source is skipped silently, unlike in a transfer, where the same
    // difference brings up the mismatch message.
    EXPECT_TRUE(m_services.MessageBoxes().empty());

    // Cancelled dialog: nothing.
    m_cb->fills.clear();
    CKvrEditorDocCbVb::Services().chooseMergeFiles = [](const QString&, QStringList&) { return false; };
    m_cb->OnMergeDocuments();
    EXPECT_TRUE(m_cb->fills.empty());
}

// A merged document whose company name is too long for the form's three name lines: the lines
// keep what fits, and once the merge is done its notice names the field and the text left out.
TEST_F(CbVbTransferTest, AMergedNameTooLongForItsChainIsNamedWithWhatIsLeftOut)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEditStdMulti* head = namechaintest::NameChain(page, QStringLiteral("nev:Név"));
    // Plays the part of the real fill for one field: it takes the name from the merged tree and
    // sets it through the control, where the shortening happens. The lambda refers to the local
    // head, so it is good only within this test.
    m_cb->fill = [&](XMLNode* root) {
        head->SetFullValue(namechaintest::FirstText(m_cb->Xml(), root, QStringLiteral("nev:Név")));
    };
    const QString source = QDir(m_temp.path()).filePath(QStringLiteral("hosszú.vyx"));
    m_sources[source] = {true, 1,
                         RequestXml(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("09"),
                                    namechaintest::kTooLongName)};
    CKvrEditorDocCbVb::Services().chooseMergeFiles = [&](const QString&, QStringList& files) {
        files = {source};
        return true;
    };
    // Building the page and the chain could leave boxes behind; after this the count of one
    // belongs to the merge alone.
    m_services.ClearMessageBoxes();
    m_cb->OnMergeDocuments();
    ASSERT_EQ(m_cb->fills.size(), 1u);
    const QString stored = head->GetValue();
    EXPECT_FALSE(stored.isEmpty());
    // The stored text must be an unchanged beginning of the full name. The next step relies on it,
    // since it finds the left-out part by skipping as many characters as were stored.
    EXPECT_TRUE(namechaintest::kTooLongName.startsWith(stored)) << stored.toStdString();
    // Trimmed because the cut may fall at a space, which the notice does not quote.
    const QString leftOut = namechaintest::kTooLongName.mid(stored.size()).trimmed();
    ASSERT_FALSE(leftOut.isEmpty());
    const std::vector<platform::TaskDialogParams> boxes = m_services.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!"));
    // The notice gives the field name, then the lost text between a low opening and a high closing
    // quotation mark.
    EXPECT_TRUE(boxes[0].content.contains(QStringLiteral("nev:Név: \u201E") + leftOut + QStringLiteral("\u201D")))
        << boxes[0].content.toStdString();
}

// ---------------------------------------------------------------------------------------------
// The automation host's values

TEST(CbVbValuesTest, TheLawyersAddressJoinsOnlyThePartsGiven)
{
    const struct
    {
        // The position decides the meaning, so missing parts stay in the list as empty texts. In
        // the row starting with "H", country and postal code join as "H-1055", the number takes a
        // dot, "A" becomes "A ép.", "2" becomes "2 lh.", "3" becomes "3 em.", and the door "4"
        // stays bare.
        QStringList parts; // country, postal code, city, district, name, type, number, building, staircase, floor, door
        QString address;
    } cases[] = {
        {{"", "1055", "Budapest", "", "Kossuth Lajos", "tér", "12", "", "", "", ""}, "1055 Budapest Kossuth Lajos tér 12."},
        {{"", "1055", "Budapest", "V", "Kossuth Lajos", "tér", "12", "", "", "", ""},
         "1055 Budapest V. ker. Kossuth Lajos tér 12."},
        {{"H", "1055", "Budapest", "", "Fő", "utca", "1", "A", "2", "3", "4"}, "H-1055 Budapest Fő utca 1. A ép. 2 lh. 3 em. 4"},
        {{"", "", "", "", "", "", "", "", "", "", ""}, ""},
        {{"", "", "Szeged", "", "", "", "", "", "", "", ""}, "Szeged"},
        // A part that ends with a dot takes no second one.
        {{"", "1055", "Budapest", "V.", "Kossuth Lajos", "tér", "12.", "", "", "2", "4"},
         "1055 Budapest V. ker. Kossuth Lajos tér 12. 2 em. 4"},
        {{"", "1055", "Budapest", "XIII.", "Váci", "út", "3/B.", "C.", "", "2.", "4."},
         "1055 Budapest XIII. ker. Váci út 3/B. C. ép. 2. em. 4."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKvrEditorDocCbVb::JoinLawyerAddress(c.parts), c.address) << c.address.toStdString();

    // A floor word takes no " em.", with a door and without: an abbreviation its dot (once), a
    // word written out nothing.
    const std::pair<QString, QString> floors[] = {
        {"1. em.", "1. em."},   {"em.", "em."},           {"3. emelet", "3. emelet"},
        {"mfsz.", "mfsz."},     {"2 EM", "2 EM."},        {"Magasföldszint", "Magasföldszint"},
        {"3", "3 em."},         {"mfszt.", "mfszt."},     {"fszt.", "fszt."},
        {"fszt", "fszt."},      {"földszint", "földszint"}, {"alagsor", "alagsor"},
    };
    // Running the floors with and without a door shows that the door changes nothing before it:
    // "3" gives "3 em." and then "3 em. 4". The match ignores case but keeps the spelling, so "2
    // EM" gains just its dot.
    for (const QString& door : {QString(), QStringLiteral("4")}) {
        for (const auto& [floor, shown] : floors) {
            const QStringList parts{"", "1011", "Budapest", "", "Fő", "utca", "1", "", "", floor, door};
            EXPECT_EQ(CKvrEditorDocCbVb::JoinLawyerAddress(parts),
                      "1011 Budapest Fő utca 1. " + shown + (door.isEmpty() ? QString() : " " + door));
        }
    }
}

// Sets up a page whose controls are tied to value paths, and replaces the chamber look-up and the
// adding of representatives with recorders. Two paths are not plain copies of an input value in
// these tests: the address is put together from its parts, and the chamber's address comes from
// the look-up.
class CbVbValuesFill : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_cb = new CKvrEditorDocCbVb;
        m_doc.reset(m_cb);
        m_cb->m_eFormDocType = kFormChangeRegistration;
        m_page = NewPage();
        m_address = Ombrel(Edit(m_page, 10, QStringLiteral("a")), "UGYVED/CIM");
        m_chamber = Ombrel(Edit(m_page, 11, QStringLiteral("b")), "UGYVED/KAMARA_CIM");
        m_name = Ombrel(Edit(m_page, 12, QStringLiteral("c")), "UGYVED/NEV");
        m_check = Ombrel(Make<CVyxCtrlCheck>(m_page, 13), "UGYVED/JELOLT");
        // Has no path, so no value may reach it; its starting text must survive each fill.
        m_untouched = Edit(m_page, 14, QStringLiteral("d"), QStringLiteral("marad"));
        CKvrEditorDoc::ValuesServices services;
        services.chamberAddresses = [this](const QString& name) {
            m_chamberNames << name;
            // The rows are whatever the test has set, regardless of the name asked for. The fill
            // uses the answer only when there is exactly one row.
            return m_chamberRows;
        };
        services.addRepresentative = [this](XMLTree& tree, XMLNode* element) {
            QString text;
            // Reads the name out of the element handed over, which shows that the call received
            // the representative's element and not the root.
            tree.GetPathText(element, text, u"Név");
            m_representatives << text;
        };
        CKvrEditorDoc::SetHostValuesServices(services);
    }
    void TearDown() override
    {
        CKvrEditorDoc::SetHostValuesServices({});
        CDocFixture::TearDown();
    }
    // Ties a control to its path and returns it with its own type, so creating, tying and storing
    // fit in one expression.
    template <typename T>
    T* Ombrel(T* control, const char* path)
    {
        control->m_strOmbrelName = QString::fromUtf8(path);
        return control;
    }

    CKvrEditorDocCbVb* m_cb = nullptr;
    CDocPageSettings* m_page = nullptr;
    CVyxCtrlEdit* m_address = nullptr;
    CVyxCtrlEdit* m_chamber = nullptr;
    CVyxCtrlEdit* m_name = nullptr;
    CVyxCtrlCheck* m_check = nullptr;
    CVyxCtrlEdit* m_untouched = nullptr;
    QStringList m_chamberRows;
    QStringList m_chamberNames;
    QStringList m_representatives;
};

TEST_F(CbVbValuesFill, ValuesFillTheControlsByTheirPaths)
{
    m_chamberRows = {QStringLiteral("1055 Budapest, Szemere u. 10.")};
    // No UGYVED/CIM or KAMARA_CIM is given, so those two controls can be filled only by joining
    // the parts and by the look-up. With KER absent, the address goes straight from the city to
    // the street.
    const QString values = QStringLiteral(
        "<ERTEKEK><UGYVED><IRSZ>1055</IRSZ><VAROS>Budapest</VAROS><KOZTERULET>Kossuth Lajos</KOZTERULET>"
        "<JELLEG>tér</JELLEG><HAZSZAM>12</HAZSZAM><KAMARA>Budapesti Ügyvédi Kamara' OR '1'='1</KAMARA>"
        "<NEV>Dr. Minta</NEV><JELOLT>true</JELOLT></UGYVED>"
        "<JogiKépviselőAdatai><Név>Dr. Minta</Név></JogiKépviselőAdatai></ERTEKEK>");
    ASSERT_TRUE(m_cb->FillFromValuesXml(values));
    EXPECT_EQ(m_address->GetFullValue(), QStringLiteral("1055 Budapest Kossuth Lajos tér 12."));
    EXPECT_EQ(m_chamber->GetFullValue(), QStringLiteral("1055 Budapest, Szemere u. 10."));
    // The chamber's name goes to the look-up as it stands, as a value.
    EXPECT_EQ(m_chamberNames, QStringList{QStringLiteral("Budapesti Ügyvédi Kamara' OR '1'='1")});
    EXPECT_EQ(m_name->GetFullValue(), QStringLiteral("Dr. Minta"));
    EXPECT_TRUE(m_check->m_bChecked);
    EXPECT_EQ(m_untouched->GetFullValue(), QStringLiteral("marad"));
    EXPECT_EQ(m_representatives, QStringList{QStringLiteral("Dr. Minta")});
    EXPECT_TRUE(m_cb->IsModified());

    // Dotted parts as a host writes them take one dot; a ground-floor word takes no " em.".
    const struct
    {
        const char* floor;
        const char* address;
    } floors[] = {{"2", "1055 Budapest V. ker. Kossuth Lajos tér 12. 2 em. 4"},
                  {"fszt.", "1055 Budapest V. ker. Kossuth Lajos tér 12. fszt. 4"},
                  {"földszint", "1055 Budapest V. ker. Kossuth Lajos tér 12. földszint 4"}};
    for (const auto& f : floors) {
        // Filling again replaces the previous address as a whole: "2" gives "2 em." and the next
        // round must show "fszt." in its place, with nothing left over.
        ASSERT_TRUE(m_cb->FillFromValuesXml(
            QStringLiteral("<ERTEKEK><UGYVED><IRSZ>1055</IRSZ><VAROS>Budapest</VAROS><KER>V.</KER>"
                           "<KOZTERULET>Kossuth Lajos</KOZTERULET><JELLEG>tér</JELLEG><HAZSZAM>12.</HAZSZAM>"
                           "<SZINT>%1</SZINT><AJTO>4</AJTO></UGYVED></ERTEKEK>")
                .arg(QString::fromUtf8(f.floor))));
        EXPECT_EQ(m_address->GetFullValue(), QString::fromUtf8(f.address));
    }
}

// Only the word "true" ticks the box, in any of the three spellings tried. Other words and an
// empty element untick it, so an element that is present has an effect even without text.
TEST_F(CbVbValuesFill, CheckWordsAndChamberMatches)
{
    const struct
    {
        const char* word;
        bool ticked;
    } words[] = {{"True", true}, {"TRUE", true}, {"true", true}, {"igen", false}, {"", false}};
    for (const auto& w : words) {
        // Starts from the opposite state; a fill that did not touch the box would fail the check.
        m_check->SetState(!w.ticked, false);
        ASSERT_TRUE(m_cb->FillFromValuesXml(QStringLiteral("<V><UGYVED><JELOLT>%1</JELOLT></UGYVED></V>").arg(w.word)));
        EXPECT_EQ(m_check->m_bChecked, w.ticked) << w.word;
    }
    // No chamber, or more than one of that name: the chamber's address stays.
    for (const QStringList& rows : {QStringList{}, QStringList{"A", "B"}}) {
        m_chamber->SetFullValue(QStringLiteral("régi"));
        // An empty list and a list of two are both unusable: the first has no address, the second
        // no way to choose between them.
        m_chamberRows = rows;
        ASSERT_TRUE(m_cb->FillFromValuesXml(QStringLiteral("<V><UGYVED><KAMARA>K</KAMARA></UGYVED></V>")));
        EXPECT_EQ(m_chamber->GetFullValue(), QStringLiteral("régi"));
    }
}

// A value of several lines keeps its line breaks, in a multi-line field of either kind, as a
// typed break is kept.
TEST_F(CbVbValuesFill, MultiLineValuesKeepTheirBreaks)
{
    auto* multi = Ombrel(Make<CVyxCtrlEditMulti>(m_page, 15), "UGYVED/MEGJ");
    // Shares its path with the control above, so one value has to fill both.
    auto* rich = Ombrel(Edit(m_page, 16, QStringLiteral("e")), "UGYVED/MEGJ");
    // Turns an ordinary edit control into the second kind of multi-line field; it is set before
    // the fill, which has to respect it.
    rich->m_eSubType = kEditMultiline;
    ASSERT_TRUE(m_cb->FillFromValuesXml(QStringLiteral("<V><UGYVED><MEGJ>Első sor\nMásodik sor</MEGJ></UGYVED></V>")));
    EXPECT_EQ(multi->GetValue(), QStringLiteral("Első sor\nMásodik sor"));
    EXPECT_EQ(rich->GetFullValue(), QStringLiteral("Első sor\nMásodik sor"));
    // Written with a carriage return and indented, as another host may send it; the indentation
    // between elements stays out of the values.
    ASSERT_TRUE(m_cb->FillFromValuesXml(QStringLiteral("<V>\r\n  <UGYVED>\r\n    <MEGJ>A\r\nB</MEGJ>\r\n    <NEV>Dr. Minta</NEV>\r\n  </UGYVED>\r\n</V>")));
    EXPECT_EQ(m_name->GetFullValue(), QStringLiteral("Dr. Minta"));
    // The carriage return is dropped and one line feed stays, so "A\r\nB" is stored just like
    // "A\nB".
    EXPECT_EQ(multi->GetValue(), QStringLiteral("A\nB"));
    EXPECT_EQ(rich->GetFullValue(), QStringLiteral("A\nB"));
}

// The texts are empty, without an element, left unclosed, and closed by the wrong tag. The whole
// text has to parse before a control is touched, or the broken ones could leave the form half
// filled.
TEST_F(CbVbValuesFill, ValuesWithoutARootChangeNothing)
{
    // Setting up the page may have marked the document as changed; clearing the flag makes the
    // later check speak for the fill alone.
    m_cb->SetModifiedFlag(false);
    for (const char* text : {"", "csak szöveg", "<V><UGYVED>", "<V></W>"}) {
        EXPECT_FALSE(m_cb->FillFromValuesXml(QString::fromUtf8(text))) << text;
        EXPECT_EQ(m_address->GetFullValue(), QString());
        EXPECT_EQ(m_untouched->GetFullValue(), QStringLiteral("marad"));
        EXPECT_FALSE(m_cb->IsModified());
    }
}

} // namespace
