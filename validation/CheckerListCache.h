#pragma once

// The pick-list cache of a list scope (CXmlChecker::CListScope): bound list tables by list
// number and look-up results by list and values. Private to the validation library.

#include "config/SqlWrapper.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

namespace validation_detail {

struct CListCache
{
    struct CBinding
    {
        bool available = false;
        sql::Table table;
        QStringList columns; // data column names in list order
        // The list's rows held in memory (loaded on the first look-up): the first columns'
        // counts by key, per number of columns compared. Columns compared as SQLite compares
        // them: "COLLATE NOCASE" ones fold ASCII letters.
        bool rowsTried = false;
        bool rowsLoaded = false;
        QList<bool> noCase;
        QList<QList<QString>> rows; // null strings for NULL values
        QHash<int, QHash<QString, int>> counts;
    };
    std::map<int, CBinding> bindings;
    QHash<QString, int> results;
};

} // namespace validation_detail
