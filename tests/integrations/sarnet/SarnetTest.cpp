// The document manager's binding against a stand-in library: loading with a count, the choice of
// the numbered variant, missing exports, the command texts, and the sign-in and sign-out steps.

#include "integrations/sarnet/CCommService.h"
#include "integrations/sarnet/PDLL.h"
#include "integrations/sarnet/SarnetSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SarnetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Copies the stand-in under the name into the test folder; its full path.
    QString Install(const QString& name, const char* built = FAKE_SARNET_FULL)
    {
        const QString target = m_dir.filePath(name);
        // QFile::copy does not overwrite, so installing the same name twice in one test is a
        // failure.
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(built), target));
        return target;
    }
    void Behave(const QString& lines)
    {
        QFile file(m_dir.filePath(QStringLiteral("behaviour.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.toUtf8());
    }
    QStringList Calls() const
    {
        QFile file(m_dir.filePath(QStringLiteral("calls.log")));
        // The log appears with the first call, so a missing file means that nothing was called.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // Every line ends with a newline, which leaves an empty piece after the last one.
        lines.removeAll(QString());
        return lines;
    }
    void ClearCalls() { QFile::remove(m_dir.filePath(QStringLiteral("calls.log"))); }

    QTemporaryDir m_dir;
};

TEST_F(SarnetTest, LoadIsCountedAndTheLastUnloadFreesTheLibrary)
{
    PDLL dll;
    const QString path = Install(QStringLiteral("KvrSarnetDll.so"));
    ASSERT_TRUE(dll.SetName(path));
    // Load returns true only when it really loads the library. A repeated call raises the count
    // and returns false, so false alone does not mean failure.
    EXPECT_TRUE(dll.Load());
    EXPECT_FALSE(dll.Load()); // counted, not loaded again
    EXPECT_EQ(dll.GetLoadCount(), 2);
    // The path is fixed while the library is loaded, otherwise it would no longer name the file in
    // use.
    EXPECT_FALSE(dll.SetName(QStringLiteral("/other.so")));
    dll.Unload();
    EXPECT_TRUE(dll.IsLoaded());
    // Two loads need two unloads. The second one frees the library and also clears the path, so a
    // path has to be set again before the next load.
    dll.Unload();
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_TRUE(dll.GetPath().isEmpty());
    // The count stops at 0. If it went to -1, the next load would be counted wrongly.
    dll.Unload(); // nothing left to give back
    EXPECT_EQ(dll.GetLoadCount(), 0);

    // Without a path nothing is loaded, and a later load with one still works.
    EXPECT_FALSE(dll.Load());
    ASSERT_TRUE(dll.SetName(path));
    EXPECT_TRUE(dll.Load());
}

TEST_F(SarnetTest, FailedLoadsThrowTheNameAndTheSystemMessage)
{
    const QString missing = m_dir.filePath(QStringLiteral("nincs.so"));
    QFile junk(m_dir.filePath(QStringLiteral("junk.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    // Closing writes the buffered text out, so the loader meets a real file that is not a library.
    junk.close();
    // Three ways to fail: no such file, a file with the wrong content, and a bare name without a
    // folder.
    for (const QString& path : {missing, junk.fileName(), QStringLiteral("KvrSarnetDll.so")}) {
        SCOPED_TRACE(path.toStdString());
        PDLL dll;
        dll.SetName(path);
        // The second round shows that a failure leaves the path in place and counts nothing, so
        // trying again gives the same message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                dll.Load();
                ADD_FAILURE() << "no exception";
            } catch (const CDllException& e) {
                EXPECT_TRUE(e.Text().startsWith(path + QStringLiteral("\r\n"))) << e.Text().toStdString();
                // The 2 is the length of "\r\n". Something has to follow it, but the system's
                // wording is not compared.
                EXPECT_GT(e.Text().size(), path.size() + 2);
                EXPECT_EQ(dll.GetErrorText(), e.Text());
            }
            EXPECT_EQ(dll.GetLoadCount(), 0);
        }
    }
}

TEST_F(SarnetTest, TheHighestNumberedVariantIsLoaded)
{
    struct Case
    {
        QStringList files;
        const char* expected; // null: none found
    };
    // The numbers are compared by value: 10 beats 2, although "2" sorts after "10" as text. No
    // number ranks below any number, and "_v3" counts as 3. "Other5.so" has a higher number than
    // that but the wrong beginning, so it is passed over.
    const Case cases[] = {
        {{"KvrSarnetDll.so", "KvrSarnetDll2.so", "KvrSarnetDll10.so"}, "KvrSarnetDll10.so"},
        {{"KvrSarnetDll.so"}, "KvrSarnetDll.so"},
        {{"KvrSarnetDll.so", "KvrSarnetDll_v3.so", "Other5.so"}, "KvrSarnetDll_v3.so"},
        {{"Other.so"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(u',').toStdString());
        QTemporaryDir folder;
        for (const QString& name : c.files)
            ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(FAKE_SARNET_FULL), folder.filePath(name)));
        QFile behaviour(folder.filePath(QStringLiteral("behaviour.txt")));
        ASSERT_TRUE(behaviour.open(QIODevice::WriteOnly));
        behaviour.write("Reply=$SELF\n");
        behaviour.close();

        CKvrSarnetDll dll;
        if (!c.expected) {
            // The name given is only a starting point for the search in its folder. If no variant
            // is there, SetName returns false and the path stays empty.
            EXPECT_FALSE(dll.SetName(folder.filePath(QStringLiteral("KvrSarnetDll.so"))));
            EXPECT_TRUE(dll.GetPath().isEmpty());
            EXPECT_FALSE(dll.InitializeDll(folder.path()));
            continue;
        }
        ASSERT_TRUE(dll.InitializeDll(folder.path()));
        EXPECT_EQ(dll.GetPath(), folder.filePath(QString::fromLatin1(c.expected)));
        // The loaded file itself tells its name.
        QString reply;
        EXPECT_EQ(dll.Cif_Request(QStringLiteral("Interface"), QStringLiteral("Who"), reply), 1);
        EXPECT_EQ(reply, QString::fromLatin1(c.expected));
        // A loaded library keeps its path.
        EXPECT_FALSE(dll.SetName(folder.filePath(QStringLiteral("KvrSarnetDll.so"))));
        EXPECT_EQ(dll.GetPath(), folder.filePath(QString::fromLatin1(c.expected)));
        dll.Unload();
    }
}

TEST_F(SarnetTest, ExportsThrowWhenNotLoadedOrMissing)
{
    CKvrSarnetDll dll;
    try {
        // No path was ever set, so the text before the line break is empty and the message starts
        // with "\r\n" at once.
        dll.Doc_Close();
        ADD_FAILURE() << "no exception";
    } catch (const CDllException& e) {
        EXPECT_TRUE(e.Text().startsWith(QStringLiteral("\r\n")));
    }

    Install(QStringLiteral("KvrSarnetDll.so"), FAKE_SARNET_NOINITDB);
    ASSERT_TRUE(dll.InitializeDll(m_dir.path()));
    // The missing export fails on every call, the others work.
    for (int call = 0; call < 2; ++call) {
        try {
            // For a missing export the message starts with the name of the export, not with the
            // path as for a failed load.
            dll.Doc_InitDB();
            ADD_FAILURE() << "no exception";
        } catch (const CDllException& e) {
            EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Doc_InitDB\r\n"))) << e.Text().toStdString();
        }
    }
    EXPECT_EQ(dll.Doc_GetLoggedUserId(), 7);
    dll.Unload();
    try {
        // This export worked just before the unload, so the throw shows that its address was
        // dropped together with the library.
        dll.Doc_GetLoggedUserId();
        ADD_FAILURE() << "no exception after the unload";
    } catch (const CDllException&) {
    }
}

TEST_F(SarnetTest, ALoadAfterAnUnloadLooksTheExportsUpAgain)
{
    // Two libraries in two folders: an address kept from the first would point into freed code.
    QTemporaryDir second;
    Install(QStringLiteral("KvrSarnetDll.so"));
    Behave(QStringLiteral("Reply=first\n"));
    // The second library lacks Doc_InitDB, so an address kept from the first would show up as a
    // call that does not throw.
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(FAKE_SARNET_NOINITDB), second.filePath("KvrSarnetDll.so")));
    QFile behaviour(second.filePath(QStringLiteral("behaviour.txt")));
    ASSERT_TRUE(behaviour.open(QIODevice::WriteOnly));
    behaviour.write("Reply=second\n");
    behaviour.close();

    CKvrSarnetDll dll;
    QString reply;
    ASSERT_TRUE(dll.InitializeDll(m_dir.path()));
    dll.Cif_Request(QStringLiteral("Interface"), QStringLiteral("Who"), reply);
    EXPECT_EQ(reply, QStringLiteral("first"));
    // Makes the binding look this export up in the first library. Without this call there would be
    // no old address to forget.
    dll.Doc_InitDB();
    dll.Unload();
    ASSERT_TRUE(dll.InitializeDll(second.path()));
    dll.Cif_Request(QStringLiteral("Interface"), QStringLiteral("Who"), reply);
    EXPECT_EQ(reply, QStringLiteral("second"));
    // The lookup has to run again in the second library and fail there.
    EXPECT_THROW(dll.Doc_InitDB(), CDllException);
    dll.Unload();
}

TEST_F(SarnetTest, AnUnloadForgetsThePathWithoutLookingForAnother)
{
    // The current folder holds other files (and a library): none of them may become the path.
    Install(QStringLiteral("KvrSarnetDll.so"));
    Install(QStringLiteral("libmas.so"));
    Behave(QStringLiteral("Reply=first\n"));
    const QString previous = QDir::currentPath();
    // An empty path could be taken for the current folder, so the test makes that the folder where
    // libraries do exist.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    CKvrSarnetDll dll;
    ASSERT_TRUE(dll.InitializeDll(m_dir.path()));
    dll.Unload();
    EXPECT_TRUE(dll.GetPath().isEmpty()) << dll.GetPath().toStdString();
    // With no path Load returns false and does not throw. An exception is kept for a path that
    // cannot be loaded.
    EXPECT_FALSE(dll.Load());
    EXPECT_FALSE(dll.IsLoaded());
    // The current folder belongs to the whole process, and this one is deleted after the test, so
    // later tests need the old one back.
    QDir::setCurrent(previous);
}

TEST_F(SarnetTest, CommandTableAndTheCommandTexts)
{
    // Codes 8 and 105 have no command and give an empty name.
    const std::pair<int, const char*> names[] = {{9, "AddFile"},       {18, "CheckInFileWithRS"}, {20, "CheckOut"},
                                                 {31, "FileOpen"},     {89, "UndoEditId"},        {104, "GetDocsWithoutLabel"},
                                                 {48, "GetLoggedUserId"}, {8, ""},                {105, ""}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(SarnetCommandName(code), QString::fromLatin1(name)) << code;

    Install(QStringLiteral("KvrSarnetDll.so"));
    // 257 is 0x101, so its low byte is 1 and the calls below count as successful.
    Behave(QStringLiteral("Reply=12345\nResult=257\n"));
    CKvrSarnetDll dll;
    ASSERT_TRUE(dll.InitializeDll(m_dir.path()));
    // The service is not given a library. It has to reach this one through Current, which is why
    // this is checked before the service is used.
    ASSERT_EQ(CKvrSarnetDll::Current(), &dll);
    CCommService service;
    QString reply;
    const QString parameters = QStringLiteral("!d!a!r");
    // With a place for the reply the command goes through Cif_Request, without one through
    // Cif_Execute. The log below shows both ways.
    EXPECT_TRUE(service.Execute(31, &parameters, &reply));
    EXPECT_EQ(reply, QStringLiteral("12345"));
    const QString id = QStringLiteral("-1 /tmp/ügy.vyx|KvrEditor");
    EXPECT_TRUE(service.Execute(18, &id));
    EXPECT_TRUE(service.Execute(89));
    // The command name and the parameters are joined by one space. UndoEditId has no parameters,
    // so no space follows it.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("Cif_Request Interface|FileOpen !d!a!r"),
                                    QStringLiteral("Cif_Execute Interface|CheckInFileWithRS -1 /tmp/ügy.vyx|KvrEditor"),
                                    QStringLiteral("Cif_Execute Interface|UndoEditId")}));
    // Only the low byte of the result counts.
    Behave(QStringLiteral("Result=256\n"));
    // 256 is 0x100: not zero as a whole, but its low byte is 0, so the command counts as failed.
    EXPECT_FALSE(service.Execute(89));
    dll.Unload();
    // An unloaded library gives an exception and not false, so a caller can tell it from a command
    // that was refused.
    EXPECT_THROW(service.Execute(89), CDllException);
}

TEST_F(SarnetTest, SignInStepsAndTheirFailures)
{
    struct Case
    {
        const char* behaviour;
        bool signedIn;
        bool loaded;
        QStringList calls; // after Cif_SetTopWindow
    };
    // The password is empty, which leaves nothing between the two bars, and the flag is 1.
    const QString login = QStringLiteral("Doc_Login kovacs||1");
    const QString init = QStringLiteral("Doc_InitServer iroda|/srv/sarnet");
    const Case cases[] = {
        {"", true, true, {init, login, "Doc_GetLoggedUserId", "Doc_InitDB"}},
        {"InitServer=3\n", false, false, {init}},
        {"Login=1\n", false, false, {init, login, "Doc_Close"}},
        {"UserId=-1\n", false, false, {init, login, "Doc_GetLoggedUserId", "Doc_Close"}},
    };
    Install(QStringLiteral("KvrSarnetDll.so"));
    // The order is library folder, server folder, account, domain prefix. Doc_InitServer receives
    // the account before the folder, as the expected line shows.
    const SarnetSettings settings{m_dir.path(), QStringLiteral("/srv/sarnet"), QStringLiteral("iroda"),
                                  QStringLiteral("DOM\\")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Behave(QString::fromLatin1(c.behaviour));
        ClearCalls();
        CKvrSarnetDll dll;
        // The prefix is removed before the sign-in, so the log has to show "kovacs" without
        // "DOM\".
        EXPECT_EQ(SarnetStartup(dll, settings, 42, SarnetUserName(QStringLiteral("DOM\\kovacs"), settings.domainPrefix)),
                  c.signedIn);
        EXPECT_EQ(dll.IsLoaded(), c.loaded);
        QStringList expected{QStringLiteral("Cif_SetTopWindow 42")};
        expected += c.calls;
        EXPECT_EQ(Calls(), expected);
        ClearCalls();
        SarnetShutdown(dll);
        EXPECT_FALSE(dll.IsLoaded());
        // After a failed start the library is already unloaded, so the shutdown must call nothing.
        // After a good one it signs out first and then closes.
        EXPECT_EQ(Calls(), c.loaded ? QStringList({"Doc_Logout", "Doc_Close"}) : QStringList());
    }
}

TEST_F(SarnetTest, LibraryWithoutInitDbStaysSignedInUntilExit)
{
    Install(QStringLiteral("KvrSarnetDll.so"), FAKE_SARNET_NOINITDB);
    CKvrSarnetDll dll;
    // The login has succeeded by the time Doc_InitDB turns out to be missing. The start reports
    // failure but keeps the library loaded, so false does not mean that there is nothing to sign
    // out from.
    EXPECT_FALSE(SarnetStartup(dll, {m_dir.path(), {}, {}, {}}, 0, QStringLiteral("kovacs")));
    EXPECT_TRUE(dll.IsLoaded());
    ClearCalls();
    // The shutdown goes by what is loaded and not by the result of the start, so the user is
    // signed out here too.
    SarnetShutdown(dll);
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_EQ(Calls(), QStringList({"Doc_Logout", "Doc_Close"}));

    // A folder without the library: nothing loaded, nothing called.
    QTemporaryDir empty;
    // The same object is used again after its shutdown, so nothing from the earlier library may
    // make this start succeed.
    EXPECT_FALSE(SarnetStartup(dll, {empty.path(), {}, {}, {}}, 0, QStringLiteral("kovacs")));
    EXPECT_FALSE(dll.IsLoaded());
}

TEST_F(SarnetTest, UserNameLosesTheDomainPrefix)
{
    EXPECT_EQ(SarnetUserName(QStringLiteral("KVR\\kovacs"), QStringLiteral("KVR\\")), QStringLiteral("kovacs"));
    // The prefix is compared without regard to case.
    EXPECT_EQ(SarnetUserName(QStringLiteral("kvr\\kovacs"), QStringLiteral("KVR\\")), QStringLiteral("kovacs"));
    EXPECT_EQ(SarnetUserName(QStringLiteral("kovacs"), QStringLiteral("KVR\\")), QStringLiteral("kovacs"));
    // Another domain is not the given prefix, so the name stays whole.
    EXPECT_EQ(SarnetUserName(QStringLiteral("OTHER\\kovacs"), QStringLiteral("KVR\\")), QStringLiteral("OTHER\\kovacs"));
    // An empty prefix matches the start of any name, and removing it changes nothing.
    EXPECT_EQ(SarnetUserName(QStringLiteral("kovacs"), QString()), QStringLiteral("kovacs"));
    // The name depends on who runs the test, so it is only checked for not being empty.
    EXPECT_FALSE(SarnetLoginName().isEmpty());
}

} // namespace
