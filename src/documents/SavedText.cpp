#include "documents/SavedText.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Code units encoded at a time: a 50 MB book is never held a second time
// whole in its saved form before it is written.
constexpr qsizetype SliceUnits = 256 * 1024;

// Hands the encoded file to `sink` in slices; a slice never ends inside a
// surrogate pair. Stops when `sink` returns false; returns whether every
// slice was taken.
template <typename Sink> bool encodeInSlices(QStringView text, Sink&& sink) {
    QString slice;
    slice.reserve(SliceUnits + 2);
    const auto flush = [&] {
        const bool taken = slice.isEmpty() || sink(CodePage::toGb18030(slice));
        slice.clear();
        return taken;
    };
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    while (lineStart < n) {
        qsizetype end = lineStart;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        QStringView line = text.mid(lineStart, end - lineStart);
        // A line longer than a slice (a file without line ends) goes in
        // pieces.
        while (slice.size() + line.size() > SliceUnits) {
            qsizetype take = SliceUnits - slice.size();
            if (take < line.size() && line[take - 1].isHighSurrogate() &&
                line[take].isLowSurrogate())
                --take;
            slice += line.left(take);
            line = line.mid(take);
            if (!flush())
                return false;
        }
        slice += line;
        slice += QLatin1String("\r\n");
        if (slice.size() >= SliceUnits && !flush())
            return false;
        lineStart = end + 1;
        if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n')
            ++lineStart;
    }
    return flush();
}

QString failure(const QString& fileName, const QString& reason, const QString& detail,
                bool existed) {
    QString text =
        QStringLiteral("无法保存文件“%1”：%2。").arg(QDir::toNativeSeparators(fileName), reason);
    if (existed)
        text += QStringLiteral("\n原有的同名文件没有改动。");
    if (!detail.isEmpty())
        text += QStringLiteral("\n（%1）").arg(detail);
    return text;
}

} // namespace

namespace SavedText {

QByteArray encode(QStringView text) {
    QByteArray bytes;
    encodeInSlices(text, [&](const QByteArray& slice) {
        bytes += slice;
        return true;
    });
    return bytes;
}

QString save(QStringView text, const QString& fileName) {
    const QFileInfo target(fileName);
    const bool existed = target.exists() && !target.isDir();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo folder(target.absolutePath());
        QString reason;
        if (target.isDir())
            reason = QStringLiteral("同名的文件夹已经存在");
        else if (!folder.isDir())
            reason = QStringLiteral("所在的文件夹不存在");
        else
            reason = QStringLiteral("不能在所在的文件夹中创建文件，可能没有写入的权限");
        return failure(fileName, reason, file.errorString(), existed);
    }
    const bool written = encodeInSlices(
        text, [&](const QByteArray& slice) { return file.write(slice) == slice.size(); });
    if (!written) // the temporary file goes with `file`
        return failure(fileName, QStringLiteral("写入时出错，磁盘可能已满"), file.errorString(),
                       existed);
    if (!file.commit()) {
        const QString reason = file.error() == QFileDevice::RenameError
                                   ? QStringLiteral("不能替换原有的同名文件")
                                   : QStringLiteral("写入时出错，磁盘可能已满");
        return failure(fileName, reason, file.errorString(), existed);
    }
    return QString();
}

} // namespace SavedText
