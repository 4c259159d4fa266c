// The certificates a signed form's saves write, in the program's frame: a signer's certificate
// added since the form was read is remembered by the save that wrote it, so a later save still
// writes it after the signature folder was emptied; a certificate the user deleted (the signer
// field emptied) stays out of every later save.

#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>

#include <map>

namespace {

const QByteArray kFirstCertificate = QByteArrayLiteral("-----BEGIN CERTIFICATE-----\r\nRWxzb0FsYWlybw==\r\n"
                                                       "-----END CERTIFICATE-----\r\n");
const QByteArray kNewCertificate = QByteArrayLiteral("-----BEGIN CERTIFICATE-----\r\nVWpBbGFpcm8=\r\n"
                                                     "-----END CERTIFICATE-----\r\n");

// The certificate entries of a container (name → bytes).
std::map<QString, QByteArray> CertificatesIn(const QString& path)
{
    std::map<QString, QByteArray> found;
    CZipArchive archive;
    archive.SetPassword(platform::ContainerObfuscation());
    if (!archive.OpenFile(path))
        return found;
    for (int i = 0; i < archive.Count(); ++i)
        if (archive.GetFileName(i).endsWith(QStringLiteral(".cer"), Qt::CaseInsensitive))
            archive.ExtractToMemory(i, found[archive.GetFileName(i)]);
    return found;
}

// The user's copy of the sample (it has a document identifier, so Mentés writes it in place)
// holding the signer certificate "Sign1.cer".
void WriteSignedCopy(const QString& path)
{
    CZipArchive sample;
    sample.SetPassword(platform::ContainerObfuscation());
    ASSERT_TRUE(sample.OpenFile(QStringLiteral(QUILLON_MINTA_VYX)));
    CZipWriter copy(platform::ContainerObfuscation());
    for (int i = 0; i < sample.Count(); ++i) {
        QByteArray bytes;
        sample.ExtractToMemory(i, bytes);
        copy.Add(sample.GetFileName(i), bytes);
    }
    copy.Add(QStringLiteral("KvrDocID.txt"), "0c9e3f52-7a41-4d8b-b6e2-93f1d05a7c18");
    copy.Add(QStringLiteral("Sign1.cer"), kFirstCertificate);
    const QByteArray bytes = copy.Finish();
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

class SignatureSave : public CFormRoadFixture
{
protected:
    void SetUp() override
    {
        CFormRoadFixture::SetUp();
        m_oldSignDir = theConfig.m_strSignDir;
        theConfig.m_strSignDir = m_folder.Path(QStringLiteral("sign")) + u'/';
        ASSERT_TRUE(QDir().mkpath(theConfig.m_strSignDir));
        MakeFrame();
        m_path = m_folder.Path(QStringLiteral("aláírt.vyx"));
        WriteSignedCopy(m_path);
        ASSERT_NE(m_frame->FileOpen(m_path, {}, 12011), nullptr);
        QCoreApplication::processEvents();
        m_doc = m_frame->ActiveFormView() ? m_frame->ActiveFormView()->GetDocument() : nullptr;
        ASSERT_NE(m_doc, nullptr);
        ASSERT_FALSE(m_doc->m_strTempFolder.isEmpty());
        ASSERT_TRUE(QFileInfo::exists(Folder().filePath(QStringLiteral("Sign1.cer"))));
    }
    void TearDown() override
    {
        if (m_frame) {
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
            m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
            testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        }
        CFormRoadFixture::TearDown();
        theConfig.m_strSignDir = m_oldSignDir;
    }
    QDir Folder() const { return QDir(m_doc->m_strTempFolder); }
    // A value typed into the field "Utca", then Ctrl+S once the idle update has enabled Mentés.
    void EditAndSave(const QString& value)
    {
        Click(Named(m_doc, QStringLiteral("Utca")));
        ASSERT_TRUE(IsEditor(Focus()));
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(value);
        Key(Qt::Key_Tab);
        Save();
    }
    void Save()
    {
        ASSERT_TRUE(m_doc->IsModified());
        QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return save->isEnabled(); }));
        Window()->setFocus();
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(m_doc->IsModified());
    }

    QString m_oldSignDir;
    QString m_path;
    CKvrEditorDoc* m_doc = nullptr;
};

} // namespace

// A signer's certificate added to the form's signature folder is written by the next Ctrl+S;
// the folder then emptied (by hand, or by an older copy's start), the save after it still writes
// both the certificate the form was read with and the one saved since.
TEST_F(SignatureSave, ACertificateSavedOnceIsKeptAfterTheFolderIsEmptied)
{
    // Named and written as the signer's certificate step does.
    const QString added = m_doc->GetNextSignFileName();
    ASSERT_EQ(added, QStringLiteral("Sign2.cer"));
    {
        QFile file(Folder().filePath(added));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kNewCertificate);
    }
    EditAndSave(QStringLiteral("Fő utca 1."));
    const std::map<QString, QByteArray> both = {{QStringLiteral("Sign1.cer"), kFirstCertificate},
                                                {added, kNewCertificate}};
    EXPECT_EQ(CertificatesIn(m_path), both);

    ASSERT_TRUE(Folder().removeRecursively());
    EditAndSave(QStringLiteral("Kossuth tér 2."));
    EXPECT_EQ(CertificatesIn(m_path), both);
    EXPECT_EQ(testsupport::ReadAll(Folder().filePath(added)), kNewCertificate) << "put back into the folder";
}

// The signer field holding the form's certificate emptied by the user, by either road (its text
// deleted and Tab, or a double click that clears the field): the certificate is gone from the
// folder and from the saved file, and stays out of a later save too.
TEST_F(SignatureSave, ACertificateTheUserDeletedDoesNotComeBack)
{
    enum Road { kTextDeleted, kDoubleClick };
    const struct
    {
        const char* what;
        Road road;
    } roads[] = {{"text deleted, Tab", kTextDeleted}, {"double click", kDoubleClick}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        if (road.road != kTextDeleted) {
            // The form read again, its certificate in place.
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
            m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
            ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
            WriteSignedCopy(m_path);
            ASSERT_NE(m_frame->FileOpen(m_path, {}, 12011), nullptr);
            QCoreApplication::processEvents();
            m_doc = m_frame->ActiveFormView()->GetDocument();
            ASSERT_TRUE(QFileInfo::exists(Folder().filePath(QStringLiteral("Sign1.cer"))));
        }
        // The sample's field "Bíróság_Név" as a signer field showing the certificate the form
        // holds.
        auto* signer = dynamic_cast<CVyxCtrlEdit*>(Named(m_doc, QStringLiteral("Bíróság_Név")));
        ASSERT_NE(signer, nullptr);
        signer->m_eSubType = kEditSignpathWithBtn;
        signer->m_strValue = QStringLiteral("alairo.cer");
        signer->m_strAttachedFile = QStringLiteral("Sign1.cer");

        if (road.road == kTextDeleted) {
            Click(signer);
            ASSERT_TRUE(IsEditor(Focus()));
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_Delete);
            Key(Qt::Key_Tab);
        } else {
            QTest::mouseDClick(Window(), Qt::LeftButton, {}, signer->GetRect().Normalized().ToQRect().center());
            QCoreApplication::processEvents();
            if (IsEditor(Focus()))
                Key(Qt::Key_Escape);
        }
        EXPECT_TRUE(signer->m_strAttachedFile.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Folder().filePath(QStringLiteral("Sign1.cer"))));
        Save();
        EXPECT_TRUE(CertificatesIn(m_path).empty());
        EditAndSave(QStringLiteral("Fő utca 1."));
        EXPECT_TRUE(CertificatesIn(m_path).empty()) << "nor by a later save";
    }
}
