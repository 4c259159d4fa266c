#pragma once

// The connection of this computer and user to the common database: the tables are checked at
// start, this user's "SelectedItem" row is marked connected (duplicates dropped, a new row
// inserted), and marked disconnected at exit. Every value reaches SQL as a bound parameter.

#include "config/CommonTables.h"

#include <QString>

// This computer's and user's names: the host name and the login name. Each is asked for a
// bounded number of times; a user without a name is named by the uid number, a host without a
// name "localhost".
void GetComputerParams(QString& computerName, QString& userName);

// The common database set-up of the start. dbFolder must exist (else the folder message);
// the file is opened, the three tables checked; outside register mode this computer's rows are
// disconnected and this user's row connected. False after a message box has told why.
bool InitCommonDatabase(const QString& dbFolder, const QString& dbFile, bool registerMode,
                        const CCommonDbContext& context);
// Marks this user's row disconnected; nothing is reported. Does nothing when the file is
// missing or a name is empty.
void DisconnectCommonDatabase(const QString& dbFile, const QString& computerName, const QString& userName);
