/*
 * Builds a small contract document from a form code and lets a test fill it while recording what
 * the document asks of its surroundings. FormTemplate joins list and group blocks whose ids come
 * from one shared counter; FormDoc loads that text, attaches a RecordingHost and then starts the
 * data afresh. The host hands out its own pane and, when switched on, its page window, so calls
 * end in counters and lists that a test reads directly. Blocks are addressed by paths below the
 * form's root block.
 */
#pragma once
// Company-form contract templates for the member, fill and import tests: a small template per
// form with its member lists, a host and a members pane that record what they are asked.

#include "BlockTestSupport.h"

#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/BlockTreeDoc.h"

#include <QPoint>

#include <QStringList>

#include <map>
#include <memory>

namespace companyform {

using namespace Qt::StringLiterals;

// A list block (type 1) with one copyable entry (type 2) holding the named fields.
inline QString ListBlock(int& id, const QString& list, const QString& entry, const QStringList& fields,
                         const QString& extra = {})
{
    QString controls;
    for (int i = 0; i < fields.size(); ++i)
        controls += u"<Control ID=\"%1\" Name=\"%2\" Type=\"1\"><Text>......</Text></Control>"_s.arg(i).arg(fields[i]);
    // The list takes its id before its entry and the counter moves on by two: from 1, the list is
    // 1, the entry 2 and the next block gets 3. "%Név%" survives the arg() calls because no digit
    // follows its percent signs.
    const int listId = id++;
    const int entryId = id++;
    return u"<Block ID=\"%1\" Type=\"1\"><Settings><Name>%2</Name></Settings><Controls/><Blocks>"
           u"<Block ID=\"%3\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>%4</Name><TextOnTree>%Név%</TextOnTree>"
           u"</Settings><Controls>%5</Controls></Block>%6</Blocks></Block>"_s.arg(listId)
        .arg(list)
        .arg(entryId)
        .arg(entry)
        .arg(controls)
        .arg(extra);
}

// The inner text is already built when this runs, so the blocks inside hold the lower ids: a list
// and entry numbered 5 and 6 end up in a group numbered 7.
inline QString Group(int& id, const QString& name, const QString& inner)
{
    return u"<Block ID=\"%1\" Type=\"0\"><Settings><Name>%2</Name></Settings><Controls/><Blocks>%3</Blocks></Block>"_s
        .arg(id++)
        .arg(name)
        .arg(inner);
}

inline const QStringList& MemberFields()
{
    static const QStringList fields = {u"Név"_s, u"Cégnév"_s, u"Lakcím"_s, u"Székhely"_s,
                                       u"KépviseletreJogosult"_s, u"KépviselőAnyjaNeve"_s,
                                       u"KépviselőLakcíme"_s};
    return fields;
}

// The template of a form code: its member lists and the lists linked to members. The Kft's and
// the Vi's share lists end with a closing block that a share run is inserted before.
inline QString FormTemplate(int formCode)
{
    int id = 1;
    // FormDoc::Root() tests the same two codes; if they differ, every path lookup starts from a
    // root name the template does not have.
    const bool deed = formCode == 21 || formCode == 22;
    const QString root = deed ? u"AlapítóOkirat"_s : u"TársaságiSzerződés"_s;
    QString inner;
    if (formCode == 14) {
        inner += ListBlock(id, u"Beltagok"_s, u"TagAdatai"_s, MemberFields());
        inner += ListBlock(id, u"Kültagok"_s, u"TagAdatai"_s, MemberFields());
    } else {
        inner += ListBlock(id, u"Tagok"_s, u"TagAdatai"_s, MemberFields());
    }
    inner += ListBlock(id, u"TagokTörzsbetétje"_s, u"Törzsbetét"_s, {u"Név"_s, u"Összeg"_s});
    // The share run: share blocks, then a closing block of another kind.
    const int closingId = 900;
    // The id is fixed far above the counter, which ends below 20 for either shape of template, so
    // it cannot meet a counted one.
    const QString closing =
        u"<Block ID=\"%1\" Type=\"2\"><Settings><Name>Záradék</Name></Settings><Controls>"
        u"<Control ID=\"0\" Name=\"Név\" Type=\"1\"><Text>......</Text></Control></Controls></Block>"_s.arg(closingId);
    QString shares = ListBlock(id, u"Üzletrészek"_s, u"Üzletrész"_s, {u"Név"_s}, closing);
    // ListBlock has no parameter for InsertBefore, so the attribute is patched into its output.
    // The search text must match that output exactly, or nothing is replaced and copies lose their
    // insertion point. The "<" after the name keeps longer names from matching.
    shares.replace(u"Type=\"2\" EnableCopy=\"1\"><Settings><Name>Üzletrész<"_s,
                   u"Type=\"2\" EnableCopy=\"1\" InsertBefore=\"%1\"><Settings><Name>Üzletrész<"_s.arg(closingId));
    inner += Group(id, u"Üzletrész"_s, shares);
    inner += Group(id, u"NyereségFelosztása"_s, ListBlock(id, u"EredményFelosztás"_s, u"Felosztás"_s, {u"Név"_s}));
    inner += Group(id, deed ? u"IrodaTaggyűlése"_s : u"TársaságTaggyűlése"_s,
                   ListBlock(id, u"TagiSzavazatiJog"_s, u"Szavazat"_s, {u"Név"_s}));
    inner += Group(id, u"TevékenységiKörök"_s,
                   ListBlock(id, u"EgyébTevékenységek"_s, u"Tevékenység"_s, {u"Tevékenység"_s}));
    return u"<Template><Block ID=\"0\" Type=\"0\"><Controls/><Blocks>"_s + Group(id, root, inner) +
           u"</Blocks></Block></Template>"_s;
}

// Records the members pane's rows by block.
class RecordingPane : public IBlockMembersPane
{
public:
    // Returns true only when the member had no row before. A filled "Név" wins, otherwise the
    // company name is shown, and a member with neither text loses its row.
    bool UpdateMember(CDataBlock* member, int group) override
    {
        ++updates;
        const CSzerCtrl* name = member->FindControl(u"Név"_s);
        const CSzerCtrl* company = member->FindControl(u"Cégnév"_s);
        const QString text = name && !name->IsUnchanged() ? name->GetDisplayText()
                                                          : (company ? company->GetDisplayText() : QString());
        if (text.isEmpty()) {
            rows.erase(member);
            return false;
        }
        // Looked up before the assignment below, because operator[] creates the row and would make
        // each member look known.
        const bool added = !rows.count(member);
        rows[member] = {text, group};
        return added;
    }
    void RemoveMember(CDataBlock* block) override { rows.erase(block); }
    void RemoveAllMembers() override { rows.clear(); }
    void AutoShow() override { ++autoShows; }

    // The keys are borrowed block pointers, used here by address only.
    std::map<CDataBlock*, std::pair<QString, int>> rows;
    int updates = 0;
    int autoShows = 0;
};

// A page window and view that record the layout calls the document makes.
class RecordingPageWindow : public IBlockPageWindow, public IBlockPageView
{
public:
    QWidget* PageWidget() override { return nullptr; }
    CRichEditCtrlX* BodyCtrl() override { return nullptr; }
    CBlockTreeDoc* Document() const override { return nullptr; }
    // The method is const but must return a mutable view, and the window is its own view, hence
    // the cast.
    IBlockPageView* View() const override { return const_cast<RecordingPageWindow*>(this); }
    int PageCount() const override { return 5; }
    CBlockPageData* PageAt(int) const override { return nullptr; }
    int CurPage() const override { return curPage; }
    CBlockPageData* CurPageData() const override { return nullptr; }
    QString GetPageNumberRtf(const CBlockPageData&) const override { return {}; }
    int PageOfBlock(const CDataBlock*) const override { return -1; }
    // The request is noted but curPage stays as the test set it, so CurPage() does not follow.
    void ChangePage(int index, bool) override { shown << index; }
    void GoToBlock(CDataBlock*) override {}
    void RepaginateAll() override {}
    // Pages 2 to 4 are kept as 204; the pair can be read back while last stays between 0 and 99.
    void RepaginateFrom(int first, int last) override { repaginated << first * 100 + last; }
    void CommonAddDeleteBlock(bool) override {}
    void ShowPageAgain() override { ++shownAgain; }
    void SetEnlarge(double) override {}
    void CalculateColorBlockRect(CDataBlock*) override {}
    void RefreshBlockRects() override {}
    int SetSelOnTree(int) override { return 0; }
    CSzerCtrl* GetSelControl() override { return nullptr; }
    void UpdateControlValue(CSzerCtrl*) override {}
    void OnEditFind() override {}
    // The view.
    double Zoom() const override { return 1.0; }
    QSize ClientSize() const override { return {}; }
    QPoint ScrollPosition() const override { return {}; }
    void ScrollTo(const QPoint&) override {}
    int GetChangedPage() override { return changedPage; }
    void TreeSelChanged() override {}

    int curPage = 3;
    int changedPage = 2;
    QList<int> shown;
    QList<int> repaginated; // first * 100 + last
    int shownAgain = 0;     // the current page shown anew from its record
};

class RecordingHost : public IBlockDocHost
{
public:
    bool SaveModified() override { return saveAnswer; }
    void ResetCreationTime() override {}
    void SaveFocus() override {}
    void RestoreFocus() override {}
    void RefreshControls(CDataBlock*) override { ++refreshed; }
    void CommonAddDeleteBlock(int) override { ++addDeletes; }
    bool RebuildPages() override
    {
        ++rebuilt;
        return true;
    }
    void RemoveAllMembers() override { pane.RemoveAllMembers(); }
    void SetFrameCaption(const QString&) override {}
    void ShowPageNumber(bool) override {}
    bool IsInPrintPreview() const override { return false; }
    // Null when the test switches the pane off, which lets it run the document without one.
    // RemoveAllMembers() above clears the pane's rows regardless of that switch.
    IBlockMembersPane* MembersPane() override { return withPane ? &pane : nullptr; }
    IBlockPageWindow* PageWindow() override { return withPageWindow ? &pageWindow : nullptr; }

    RecordingPane pane;
    RecordingPageWindow pageWindow;
    bool withPageWindow = false;
    bool saveAnswer = true;
    bool withPane = true;
    int refreshed = 0, addDeletes = 0, rebuilt = 0;
};

// A contract template of the form code over its template, its data tree fresh.
struct FormDoc
{
    // A test may pass its own template text; an empty one selects FormTemplate for the code.
    explicit FormDoc(int formCode, const QString& templateText = {})
    {
        doc = CreateSzerzodesmintaDoc(formCode);
        blocktest::XmlPtr templ = blocktest::ParseBlockXml(templateText.isEmpty() ? FormTemplate(formCode) : templateText);
        EXPECT_TRUE(doc->LoadTemplateFromXML(templ.get()));
        // The host is attached after loading, so requests made during the load do not reach the
        // recorders, while those from the next call onwards do.
        doc->SetHost(&host);
        doc->OnDeleteWholeDocument();
    }
    QString Root() const { return doc->m_nFormCode == 21 || doc->m_nFormCode == 22 ? u"AlapítóOkirat/"_s : u"TársaságiSzerződés/"_s; }
    CDataBlock* Block(const QString& path) const { return doc->FindBlockByPath(Root() + path); }
    std::vector<CDataBlock*> Children(const QString& path) const
    {
        // A path that finds no block gives an empty vector, the same as a list without children.
        std::vector<CDataBlock*> result;
        if (CDataBlock* parent = Block(path))
            for (HBLOCKITEM item : doc->m_BlockTree.Children(parent->TreeItem))
                result.push_back(static_cast<CDataBlock*>(doc->m_BlockTree.GetItemData(item)));
        return result;
    }
    // The "Név" texts of a list's children ("-" for unfilled, "?" for none).
    QStringList Names(const QString& path) const
    {
        QStringList names;
        for (CDataBlock* block : Children(path)) {
            const CSzerCtrl* name = block->FindControl(u"Név"_s);
            names << (!name ? u"?"_s : name->IsUnchanged() ? u"-"_s : name->GetDisplayText());
        }
        return names;
    }
    // Fills a field of the n-th child of a list.
    CDataBlock* Set(const QString& list, int index, const QString& field, const QString& value)
    {
        // The list needs at least one child, since the last one is copied until the index exists:
        // index 2 in a list of one makes two copies. Children is read again after each copy
        // because the vector is a snapshot.
        std::vector<CDataBlock*> children = Children(list);
        while (int(children.size()) <= index) {
            doc->AddBlock(children.back());
            children = Children(list);
        }
        CDataBlock* block = children[size_t(index)];
        // The field must exist in the block; the lookup result is used unchecked.
        block->FindControl(field)->SetValue(value);
        return block;
    }

    // Declared before doc so that it is destroyed after it: the document holds this member's
    // address.
    RecordingHost host;
    std::unique_ptr<CSzerzodesmintaDoc> doc;
};

} // namespace companyform
