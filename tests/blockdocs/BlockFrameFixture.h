#pragma once

// The program's frame with the block documents installed, as a user meets them: documents opened
// by name, printed to PDF through the print dialog, saved and opened again.

#include "app/BlockDocFrame.h"
#include "app/BlockDocImportCommands.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockTreeDoc.h"
#include "document/ContractTemplateSource.h"
#include "pages/FormGlobals.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"
#include "platform/ZipArchive.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "widgets/CAppPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace blockframetest {

using testsupport::AnswerNextModal;

class BlockFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        AppPrinter::Forget();
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        InstallBlockDocuments(*m_frame);
        InstallBlockDocImportCommands(*m_frame);
        m_frame->resize(1400, 1000);
        m_frame->show();
    }
    void TearDown() override
    {
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BlockImportHooks() = {};
        SetContractTemplateSourceFactory(nullptr);
        platform::SetHostLink(nullptr);
        platform::SetAppServices(m_previous);
    }
    // The shipped sample copied into the test folder.
    QString Sample(const QString& name) const
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        return path;
    }
    // A block document file holding the XML; a contract template's entry name tells its company
    // form ("…_kft.xml"), a nonprofit form's any other.
    QString WriteDocument(const QString& name, const QString& xml, bool nonprofit = false) const
    {
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(nonprofit ? QStringLiteral("alapitvany.xml") : QStringLiteral("minta_kft.xml"),
                   blockfile::EncipherText(xml, platform::BlockDocumentKey()));
        writer.Add(QStringLiteral("KvrDocID.txt"), QByteArray("doc-1"));
        const QString path = m_folder.Path(name);
        QFile file(path);
        const QByteArray bytes = writer.Finish();
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    // Opens a document by name as the program's open command does; null (the messages shown
    // reported as a failure) when it does not open.
    CBlockTreeDoc* Open(const QString& path)
    {
        const std::size_t shown = m_services.MessageBoxes().size();
        auto* doc = dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(path, {}, 12011));
        if (!doc) {
            QString messages;
            const auto boxes = m_services.MessageBoxes();
            for (std::size_t i = shown; i < boxes.size(); ++i)
                messages += boxes[i].mainInstruction + QStringLiteral(" ") + boxes[i].content + QStringLiteral(" | ");
            ADD_FAILURE() << "not opened: " << path.toStdString() << ": " << messages.toStdString();
        }
        return doc;
    }
    CBlockDocFrame* ActiveBlockFrame() const { return CBlockDocFrame::Of(m_frame->ActiveChild()); }
    CBlockPageDlg* ActivePage() const
    {
        CBlockDocFrame* frame = ActiveBlockFrame();
        return frame ? dynamic_cast<CBlockPageDlg*>(frame->PageWindow()) : nullptr;
    }
    // Prints the active document through the print command into a PDF, as a user of a machine
    // without printers: the dialog's PDF entry, a file name, the range (empty: every page), OK.
    // The text of its pages.
    QStringList PrintToPdf(const QString& name, const QString& range = {})
    {
        const QString pdfPath = m_folder.Path(name);
        AnswerNextModal<QPrintDialog>([pdfPath, range](QPrintDialog& dialog) {
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("printAll"));
            auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("printRange"));
            auto* from = dialog.findChild<QWidget*>(QStringLiteral("from"));
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            if (!printers || !file || !all || !buttons || !buttons->button(QDialogButtonBox::Ok)) {
                ADD_FAILURE() << "the print dialog lacks its printer list, file name or OK";
                dialog.reject();
                return;
            }
            printers->setCurrentIndex(printers->count() - 1);
            file->setText(pdfPath);
            all->setChecked(true);
            if (!range.isEmpty()) {
                // "from-to" typed into the dialog's two page boxes.
                auto* to = dialog.findChild<QWidget*>(QStringLiteral("to"));
                if (!pages || !from || !to) {
                    ADD_FAILURE() << "the print dialog lacks its page range";
                    dialog.reject();
                    return;
                }
                pages->setChecked(true);
                const QStringList parts = range.split(u'-');
                from->setProperty("value", parts.value(0).toInt());
                to->setProperty("value", parts.value(1).toInt());
            }
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_TRUE(m_frame->OnCmdMsg(57607));
        QPdfDocument pdf;
        if (pdf.load(pdfPath) != QPdfDocument::Error::None)
            return {QStringLiteral("<no pdf>")};
        QStringList pages;
        for (int i = 0; i < pdf.pageCount(); ++i)
            pages << pdf.getAllText(i).text().simplified();
        return pages;
    }
    // Closes the active document without asking.
    void CloseActive()
    {
        if (CChildFrame* child = m_frame->ActiveChild()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace blockframetest
