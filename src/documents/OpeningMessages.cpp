/*
 * Builds the Chinese texts the reader sees when a book opens or cannot be opened. Most are fixed.
 * The rest put the given names into native path form, keep only the plug-in library's file name,
 * show only the book's file part, and give the encoding its display name.
 */
#include "documents/OpeningMessages.h"

#include "documents/EncodingDetector.h"
#include "documents/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace OpeningMessages {

QString readErrorText() {
    return QStringLiteral("读取文件出错，请确定你有读取此文件的权限，或者该文件正被其它程序使用！");
}

QString notAFileText(const QString& fileName) {
    // Shows the name with the platform's path separators.
    return QStringLiteral("“%1”不是普通文件（而是管道、设备或套接字），无法作为书籍打开！")
        .arg(QDir::toNativeSeparators(fileName));
}

QString unconvertedText() {
    return QStringLiteral("读取文件出错，此文件已损坏，或者不是插件能够读取的格式！");
}

QString openFailedText(const QString& cause) {
    return QStringLiteral("无法打开此书：%1").arg(cause);
}

QString changedFileText() {
    return QStringLiteral("此文件在上次阅读后已改变，已从开头打开；书签都还在。");
}

QString pluginResultText(const QString& plugin, const QString& converted) {
    // The plug-in is named by its library's file name alone, while the converted file keeps its
    // full path.
    return QStringLiteral("格式插件“%1”出错：它转换出的文件“%2”不存在或不是普通文件，"
                          "无法打开此书。请更新或删除这个插件。")
        .arg(QFileInfo(plugin).fileName(), QDir::toNativeSeparators(converted));
}

QString tooLargeText() {
    return QStringLiteral("文件过大，无法打开！只能打开小于2GB、且内存容得下的文本文件。");
}

QString openedText(const QString& name, const QString& encoding) {
    // The id is shown by its display name, so "BIG5" appears as "Big5", and an id EncodingDetector
    // does not know appears as given.
    return QStringLiteral("打开文件") + FileNames::filePart(name) +
           QStringLiteral("成功！（%1）").arg(EncodingDetector::displayName(encoding));
}

} // namespace OpeningMessages
