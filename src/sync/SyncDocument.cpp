/*
 * Turns a SyncDocument into JSON and back, and merges two documents. fromJson rejects the whole
 * document when any required field is malformed, so a partial document is never merged. merged
 * decides each field with later and each free mark with laterMark; ties are broken by value, so
 * either argument order gives the same result.
 */
#include "sync/SyncDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The later time wins, and on a tie the larger value, so merged(a, b) equals merged(b, a). For
// example, {10, at 5} and {20, at 5} give 20 either way.
template <class T> Stamped<T> later(const Stamped<T>& a, const Stamped<T>& b) {
    if (a.at != b.at)
        return a.at > b.at ? a : b;
    return b.value > a.value ? b : a;
}

SyncedMark laterMark(const SyncedMark& a, const SyncedMark& b) {
    if (a.at != b.at)
        return a.at > b.at ? a : b;
    // At the same moment a deletion wins; then the longer excerpt, so that a
    // mark whose text one machine could not read gets it from the other.
    if (a.deleted != b.deleted)
        return a.deleted ? a : b;
    return b.text.size() > a.text.size() ? b : a;
}

// Times are written as JSON numbers (doubles); readTime accepts them back only when whole.
QJsonObject stampedInt(const Stamped<int>& s) {
    return {{QStringLiteral("value"), s.value}, {QStringLiteral("at"), double(s.at)}};
}

QJsonObject stampedText(const Stamped<QString>& s) {
    return {{QStringLiteral("value"), s.value}, {QStringLiteral("at"), double(s.at)}};
}

// A time: a whole number of milliseconds, not before the epoch.
bool readTime(const QJsonValue& value, qint64& at) {
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // 9.0e15 lies below 2^53, so every accepted time converts exactly. Fractions and negative
    // times reject the document.
    if (d < 0 || d > 9.0e15 || d != double(qint64(d)))
        return false;
    at = qint64(d);
    return true;
}

bool readInt(const QJsonValue& value, int& out) {
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Accepts whole numbers from -1 (the "not set" value) up to INT_MAX; 3.5 or -2, for example,
    // fail.
    if (d < -1 || d > 2147483647.0 || d != double(int(d)))
        return false;
    out = int(d);
    return true;
}

bool readStampedInt(const QJsonValue& value, Stamped<int>& out) {
    // toObject of a non-object gives an empty object, so the isObject check decides. A missing
    // field fails readInt, since it is not a number.
    const QJsonObject o = value.toObject();
    return value.isObject() && readInt(o.value(QStringLiteral("value")), out.value) &&
           readTime(o.value(QStringLiteral("at")), out.at);
}

bool readStampedText(const QJsonValue& value, Stamped<QString>& out) {
    const QJsonObject o = value.toObject();
    // The value must be a string, though an empty one is accepted.
    if (!value.isObject() || !o.value(QStringLiteral("value")).isString())
        return false;
    out.value = o.value(QStringLiteral("value")).toString();
    return readTime(o.value(QStringLiteral("at")), out.at);
}

} // namespace

QList<int> SyncDocument::livePositions() const {
    QList<int> positions;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        if (!it->deleted)
            positions << it.key();
    return positions;
}

QByteArray SyncDocument::toJson() const {
    QJsonArray numbered;
    for (const Stamped<int>& b : bookmarks)
        numbered << stampedInt(b);
    QJsonArray markList;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        QJsonObject m{{QStringLiteral("position"), it.key()},
                      {QStringLiteral("text"), it->text},
                      {QStringLiteral("at"), double(it->at)}};
        // Live marks omit the "deleted" key, which fromJson reads back as false.
        if (it->deleted)
            m.insert(QStringLiteral("deleted"), true);
        markList << m;
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("position"), stampedInt(position)},
                           {QStringLiteral("bookmarks"), numbered},
                           {QStringLiteral("marks"), markList},
                           {QStringLiteral("encoding"), stampedText(encoding)},
                           {QStringLiteral("author"), stampedText(author)},
                           {QStringLiteral("genre"), stampedInt(genre)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<SyncDocument> SyncDocument::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return std::nullopt;
    const QJsonObject root = parsed.object();
    // A missing or non-integer format reads as -1 and fails, as does any format number other than
    // kFormat.
    if (root.value(QStringLiteral("format")).toInt(-1) != kFormat)
        return std::nullopt;

    SyncDocument doc;
    if (!readStampedInt(root.value(QStringLiteral("position")), doc.position) ||
        !readStampedText(root.value(QStringLiteral("encoding")), doc.encoding) ||
        !readStampedText(root.value(QStringLiteral("author")), doc.author) ||
        !readStampedInt(root.value(QStringLiteral("genre")), doc.genre))
        return std::nullopt;
    const QJsonArray numbered = root.value(QStringLiteral("bookmarks")).toArray();
    // The array must hold exactly as many entries as the document has bookmarks (five); fewer or
    // more rejects the document.
    if (numbered.size() != int(doc.bookmarks.size()))
        return std::nullopt;
    for (int i = 0; i < numbered.size(); ++i)
        if (!readStampedInt(numbered.at(i), doc.bookmarks[size_t(i)]))
            return std::nullopt;
    // marks must be an array, even if empty; a missing key rejects the document.
    if (!root.value(QStringLiteral("marks")).isArray())
        return std::nullopt;
    for (const QJsonValue& value : root.value(QStringLiteral("marks")).toArray()) {
        const QJsonObject m = value.toObject();
        int at = 0;
        SyncedMark mark;
        // Each mark needs a non-negative position and a valid time, while its text and deletion
        // flag are optional. Of two entries with the same position, the later one overwrites the
        // earlier.
        if (!value.isObject() || !readInt(m.value(QStringLiteral("position")), at) || at < 0 ||
            !readTime(m.value(QStringLiteral("at")), mark.at))
            return std::nullopt;
        mark.text = m.value(QStringLiteral("text")).toString();
        mark.deleted = m.value(QStringLiteral("deleted")).toBool(false);
        doc.marks.insert(at, mark);
    }
    return doc;
}

SyncDocument SyncDocument::merged(const SyncDocument& a, const SyncDocument& b) {
    SyncDocument m;
    m.position = later(a.position, b.position);
    for (size_t i = 0; i < m.bookmarks.size(); ++i)
        m.bookmarks[i] = later(a.bookmarks[i], b.bookmarks[i]);
    // Marks start as a's. Each of b's marks is added where a lacks it and decided by laterMark
    // where both have one. A mark in only one document is kept, tombstones included.
    m.marks = a.marks;
    for (auto it = b.marks.cbegin(); it != b.marks.cend(); ++it) {
        const auto mine = m.marks.constFind(it.key());
        m.marks.insert(it.key(), mine == m.marks.cend() ? *it : laterMark(*mine, *it));
    }
    m.encoding = later(a.encoding, b.encoding);
    m.author = later(a.author, b.author);
    m.genre = later(a.genre, b.genre);
    return m;
}

bool SyncDocument::operator==(const SyncDocument& other) const {
    return position == other.position && bookmarks == other.bookmarks && marks == other.marks &&
           encoding == other.encoding && author == other.author && genre == other.genre;
}
