/*
 * Joins each filter as "caption (patterns separated by spaces)", with ";;" between entries; an
 * empty list gives an empty string.
 */
#include "platform/FileFilter.h"

QString qtFilter(const QList<FileFilter>& filters) {
    QStringList entries;
    for (const FileFilter& filter : filters)
        entries << QStringLiteral("%1 (%2)").arg(filter.caption, filter.patterns.join(u' '));
    return entries.join(QLatin1String(";;"));
}
