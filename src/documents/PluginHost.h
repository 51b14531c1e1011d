#pragma once

#include "platform/FileFilter.h"

#include <QList>
#include <QString>
#include <QStringList>

// The format plug-ins: shared libraries listed in plugins.ini that turn a
// file the reader cannot read into a temporary plain-text file (the
// interface is described in plugins/QuilloryPlugin.h).
//
// Discovery reads plugins.ini once, at start-up: every listed library that
// exists, loads and says it is a "FileOpen" plug-in lands in headExtensions or
// tailExtensions as "keyword=full path of the library", in the order of the file.
// No library stays loaded: each discovery step and each offered file loads
// it and frees it again.
class PluginHost {
public:
    // Where plugins.ini is and the folders plug-in names are relative to, in
    // the order they are tried (the program's folder first). A name that is
    // absolute or climbs out of its folder with ".." is skipped.
    struct Places {
        QString iniFile;
        QStringList folders;
    };

    // Reads plugins.ini and replaces both lists. A missing file means none.
    void discover(const Places& places);

    // "keyword=library path" for each head and each tail plug-in.
    const QStringList& headExtensions() const { return headExt_; }
    const QStringList& tailExtensions() const { return tailExt_; }

    // The open dialog's types: the entry for all supported formats, one
    // entry per tail plug-in in the reverse order of plugins.ini, then
    // `design`.
    QList<FileFilter> filters(const QList<FileFilter>& design) const;

    // What an offer found beside the converted file's name: the library of
    // the plug-in that returned it, and, when none did, why a plug-in
    // refused the file (its ReadExtFileError, lines broken with LF), empty
    // when none said.
    struct Outcome {
        QString plugin;
        QString refusal;
    };

    // Offers a file to the plug-ins: head plug-ins whose keyword begins the
    // name, then tail plug-ins whose keyword occurs in it, both matched
    // against the name with A-Z lowered. Returns the name of the converted
    // text file of the first plug-in that converts it, or an empty string.
    // The plug-in gets the name as it is on disk.
    QString offer(const QString& fileName, Outcome* outcome = nullptr) const;
    // Whether the name (A-Z lowered) ends with a tail plug-in's keyword: the
    // file is of that plug-in's format, and is no plain text.
    bool ownsExtension(const QString& fileName) const;

private:
    QStringList headExt_;
    QStringList tailExt_;
};
