// The data import commands of a contract template in the program's frame: a filing request read
// into the sample template through the menu command (its data replace the document's), the commands' states, and the members pane
// as the member logic reaches it.

#include "app/BlockDocImportCommands.h"
#include "app/BlockMembersPaneAdapter.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/CMembersPaneDialog.h"
#include "blockdocs/BlockTreeDoc.h"
#include "document/ContractTemplateSource.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class BlockDocImportCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        InstallBlockDocuments(*m_frame);
        InstallBlockDocImportCommands(*m_frame);
    }
    void TearDown() override
    {
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BlockImportHooks() = {};
        SetContractTemplateSourceFactory(nullptr);
        g_bDesignerMode = false;
        platform::SetAppServices(m_previous);
    }
    QString Sample(const QString& name) const
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        return path;
    }
    // Whether some field of the document shows the text.
    static bool Shows(const CBlockTreeDoc& doc, const QString& text)
    {
        for (const CDataBlock* block : doc.m_DataBlocks)
            for (const CSzerCtrl* control : block->Controls)
                if (control->GetDisplayText() == text)
                    return true;
        return false;
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(BlockDocImportCommands, RequestFileIsReadThroughTheMenuCommand)
{
    auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame->FileOpen(Sample(QStringLiteral("Minta.vyx")), {}, 12010));
    ASSERT_NE(doc, nullptr);
    for (int id : {32882, 33132, 32881})
        EXPECT_TRUE(m_frame->QueryCommand(id).enabled) << id;
    g_bDesignerMode = true;
    EXPECT_FALSE(m_frame->QueryCommand(32881).enabled);
    g_bDesignerMode = false;

    const QString request = m_folder.Write(
        QStringLiteral("kerelem.xml"),
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ck:CégbejegyzésiKérelem Cégforma=\"%1\">"
                        "<ck:ÁltalánosAdatok><r2:Cégnév rovat=\"11\"><r2:Alrovat sorszám=\"1\"><nev:Név>Minta Import Kft."
                        "</nev:Név></r2:Alrovat></r2:Cégnév></ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>")
             .arg(doc->m_strBusinessType))
            .toUtf8());
    // A value typed before the import: the import replaces the document's data.
    CSzerCtrl* typed = nullptr;
    for (CDataBlock* block : doc->m_DataBlocks)
        if (!typed && !block->Controls.isEmpty())
            typed = block->Controls.first();
    ASSERT_NE(typed, nullptr);
    typed->SetValue(QStringLiteral("Régi érték"));
    ASSERT_TRUE(Shows(*doc, QStringLiteral("Régi érték")));
    QString askedFilter;
    BlockImportHooks().chooseFile = [&](const QString&, const QString& filter, const QString&) {
        askedFilter = filter;
        return request;
    };
    EXPECT_TRUE(m_frame->OnCmdMsg(32882));
    EXPECT_EQ(askedFilter, QStringLiteral("XML Fájlok (*.xml)|*.xml||"));
    // The sample names its blocks in its own words, so the request's name finds no field there; the
    // import itself ran: the old value is gone, the note was shown, the document is filled.
    EXPECT_FALSE(Shows(*doc, QStringLiteral("Régi érték")));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->m_bEmpty);
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!"));
    EXPECT_EQ(m_services.WaitCursorDepth(), 0);
}

TEST_F(BlockDocImportCommands, MembersPaneAdapterAddsRowsAndShowsThePaneOnce)
{
    CMembersPaneDialog pane;
    int shown = 0;
    bool pending = true;
    CBlockMembersPaneAdapter adapter(&pane, [&] { return pending; }, [&] {
        ++shown;
        pending = false;
    });
    CDataBlock member;
    auto* name = new CSzerCtrl;
    name->Name = QStringLiteral("Név");
    name->Type = 1;
    name->Text = QStringLiteral("......");
    name->EditText = name->Text;
    member.Controls.append(name);
    name->SetValue(QStringLiteral("Kiss Anna"));
    EXPECT_TRUE(adapter.UpdateMember(&member, 0));
    adapter.AutoShow();
    adapter.AutoShow();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pane.RowOf(&member), 0);
    adapter.RemoveMember(&member);
    EXPECT_EQ(pane.RowOf(&member), -1);
}
