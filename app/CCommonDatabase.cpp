/*
 * Determines who is working on which computer and keeps that pair's row in the common database
 * marked as connected while the program runs. InitCommonDatabase goes from the folder to the file
 * to the tables, stopping at the first failure, and touches rows last. DisconnectCommonDatabase
 * opens the file anew at exit, so it must get the same two names that the context held at the
 * start, or it will not find the row.
 */
#include "app/CCommonDatabase.h"

#include "config/KvrCommonTable.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <thread>

namespace {

// These values reach the user in the technical text of the failure message and tell which database
// step was running.
constexpr int kCommonDbLineDisconnect = 1406;
constexpr int kCommonDbLineInsert = 1451;
constexpr int kCommonDbLineUpdate = 1496;

void CommonDbMessage(const CCommonDbContext& context, const QString& main, const QString& content,
                     const QString& expanded = {})
{
    // The hook runs before the box appears. Without application services no box is shown, but the
    // callers still return false.
    if (context.beforeMessage)
        context.beforeMessage();
    platform::TaskDialogParams params;
    params.mainInstruction = main;
    params.content = content;
    params.expandedText = expanded;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    if (platform::IAppServices* services = platform::AppServices())
        services->TaskDialog(params);
}

} // namespace

void GetComputerParams(QString& computerName, QString& userName)
{
    CTraceScope scope(u"CKvrEditorApp::GetComputerParams");
    // Both are cleared because the loop below takes an empty string to mean "still to be found".
    computerName.clear();
    userName.clear();
    // Ten tries with nine pauses of 100 ms, so the worst case waits about 0.9 seconds. A name
    // already found is not asked for again.
    for (int attempt = 0; attempt < 10 && (computerName.isEmpty() || userName.isEmpty()); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (computerName.isEmpty()) {
            // The zeroed buffer with its last byte held back stays terminated even if gethostname
            // cuts a long name.
            char host[256] = {};
            if (gethostname(host, sizeof host - 1) == 0)
                computerName = QString::fromLocal8Bit(host);
        }
        if (userName.isEmpty()) {
            struct passwd pwd {};
            struct passwd* found = nullptr;
            char buffer[1024];
            // getpwuid_r also returns 0 when the uid has no entry, and then leaves found null,
            // hence the further tests. The name lies in the local buffer and is copied out before
            // that goes.
            if (getpwuid_r(getuid(), &pwd, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
                userName = QString::fromLocal8Bit(found->pw_name);
        }
    }
    if (computerName.isEmpty())
        computerName = QStringLiteral("localhost");
    if (userName.isEmpty())
        userName = QString::number(getuid());
}

bool InitCommonDatabase(const QString& dbFolder, const QString& dbFile, bool registerMode,
                        const CCommonDbContext& context)
{
    CTraceScope scope(u"CKvrEditorApp::InitDatabase");
    QString folder = dbFolder;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        CommonDbMessage(context,
                        platform::FormatW(u"A közös adatbázis könyvtárának létrehozása nem sikerült!\n'%s'", folder),
                        QStringLiteral("Hívja a rendszergazdát!"));
        return false;
    }
    sql::Database db;
    try {
        db.open(dbFile);
    } catch (const sql::Exception& e) {
        CommonDbMessage(context, CommonTableErrorText(QStringLiteral("SelectedItem"), dbFile), {},
                        CommonDbTechnicalText(QStringLiteral("CKvrEditorApp::InitDatabase"), 0, e.message(), 0));
        return false;
    }
    // SQLite knows a collation per connection, and the update below names STRINGCOMP, so this
    // follows the opening and precedes the queries.
    db.RegisterStringComp(false);

    CJogiKepviseloTable jogi(db.getHandle());
    if (!jogi.CheckTable(db, context))
        return false;
    CSelectedItemTable selected(db.getHandle());
    if (!selected.CheckTable(db, context))
        return false;
    // The metadata names: the table reports its own errors.
    CMetaTypeDefinitionTbl metaTypes(db.getHandle());
    if (!metaTypes.CheckTable(db))
        return false;
    if (registerMode)
        return true;

    // Moved on before each step, so the handlers' message can name the one that threw.
    int line = kCommonDbLineDisconnect;
    QString failure;
    try {
        // Clears the mark for whichever user of this computer had it. This user's row gets it back
        // below, so it must run first.
        selected.query(QStringLiteral("update \"SelectedItem\" set \"Connected\" = 0 where \"ComputerName\" = ? collate STRINGCOMP;"),
                       {sql::Param::Text(context.computerName)});
        line = kCommonDbLineUpdate;
        // The order decides which duplicate survives: of three rows for this user the first by _ID
        // is updated and the other two are deleted.
        selected.open(CSelectedItemTable::ThisUserFilter(context.computerName, context.userName),
                      sql::Order::By(QStringLiteral("_ID")));
        if (selected.recordCount() > 0) {
            // The rows are read before the first one changes: the further ones are deleted by id.
            QList<std::int64_t> extra;
            for (int i = 1; i < selected.recordCount(); ++i)
                extra << selected.getRecord(i)->getValue(0)->asInteger();
            sql::Record* first = selected.getRecord(0);
            first->setBool(QStringLiteral("Connected"), true);
            selected.updateRecord(first);
            for (std::int64_t id : extra)
                selected.deleteRecords(sql::Filter::Equals(QStringLiteral("_ID"), id));
        } else {
            line = kCommonDbLineInsert;
            // Values go in by column index. Index 0 is the _ID, as the loop above reads it, and is
            // left unset for a new row.
            sql::Record row(&selected.fields());
            row.setString(1, context.computerName);
            row.setString(2, context.userName);
            row.setInteger(3, 0);
            row.setBool(4, true);
            selected.addRecord(&row);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (const sql::Exception& e) {
        failure = e.message();
    }
    // Null means that nothing was thrown. An exception with an empty what() text still counts,
    // because fromUtf8 of "" is empty but not null.
    if (!failure.isNull()) {
        // The error code belongs to the open connection, so it is fetched before the close.
        const int code = sqlite3_extended_errcode(db.getHandle());
        db.close();
        CommonDbMessage(context, CommonTableErrorText(QStringLiteral("SelectedItemTable"), dbFile), {},
                        CommonDbTechnicalText(QStringLiteral("CKvrEditorApp::InitDatabase"), code, failure, line));
        return false;
    }
    db.close();
    return true;
}

void DisconnectCommonDatabase(const QString& dbFile, const QString& computerName, const QString& userName)
{
    if (computerName.isEmpty() || userName.isEmpty() || !QFileInfo::exists(dbFile))
        return;
    try {
        sql::Database db;
        db.open(dbFile);
        db.RegisterStringComp(false);
        CSelectedItemTable selected(db.getHandle());
        selected.open(CSelectedItemTable::ThisUserFilter(computerName, userName));
        // Without a row for this user there is nothing to mark.
        if (sql::Record* row = selected.getTopRecord()) {
            row->setBool(QStringLiteral("Connected"), false);
            selected.updateRecord(row);
        }
    } catch (...) {
        // Nothing is reported at exit.
    }
}
