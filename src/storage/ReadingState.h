#pragma once

#include "platform/ShortcutTable.h"
#include "storage/SettingsRecord.h"

#include <QList>
#include <QString>

// What the reader knows during a run: the settings record and the row of
// data.dat it came from, the key bindings in force, and the chosen and the
// open book. There is one instance, made by main() before the main window
// (in ReaderData) so that it outlives every part of the window; the window
// hands it by reference to every part that reads or changes it, and nobody
// keeps a copy.
struct ReadingState {
    Sets settings;
    // The eighteen key bindings in force (id n at index n-1), read from
    // shortcutinfo at start-up and changed only by the shortcut dialog.
    ShortcutTable::Values shortcuts = ShortcutTable::defaultValues();
    // The rowid of the systeminfo row the settings were read from; they are
    // written back to the same row.
    qint64 settingsRowId = 1;

    // The name of the file the reader chose last (open dialog, drop, command
    // line, history, resume), exactly as on disk. It is what the exit stores
    // as the last-opened file; a file that fails to open leaves it empty.
    QString chosenFileName;
    // The full name of the open book's file, exactly as on disk; empty while
    // no book is open.
    QString currentFileName;

    bool bookOpen() const { return !currentFileName.isEmpty(); }
    // The name a book is stored under when it closes: the open book's, or
    // else the chosen one.
    QString bookName() const {
        return currentFileName.isEmpty() ? chosenFileName : currentFileName;
    }
};
