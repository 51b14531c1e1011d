#pragma once

// A data.dat of its own for every test, in a temporary folder.

#include "storage/Database.h"
#include "storage/Schema.h"
#include "support/Checked.h"

#include <QFile>
#include <QTemporaryDir>

struct TempDatabase {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data.dat"));
    Database db;

    // A new file; with the six tables and the default settings row unless
    // `empty`.
    void reset(bool empty = false) {
        db.close();
        QFile::remove(path);
        if (!db.open(path).ok() || (!empty && !Schema::createTables(db).ok()))
            qFatal("cannot make the test's data.dat %s", qPrintable(path));
    }
};
