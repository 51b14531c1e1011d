#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

// A value with the time (ms since the epoch, UTC) it was set on the machine
// that set it; 0 means "never set here".
template <class T> struct Stamped {
    T value{};
    qint64 at = 0;

    bool operator==(const Stamped& other) const { return value == other.value && at == other.at; }
    bool operator!=(const Stamped& other) const { return !(*this == other); }
};

// A free mark as synced: the excerpt the marks window shows for it, when it
// was set or deleted, and whether it is deleted. A deleted mark stays as a
// tombstone, so that a machine that still has it learns of the deletion
// instead of bringing it back.
struct SyncedMark {
    QString text;
    qint64 at = 0;
    bool deleted = false;

    bool operator==(const SyncedMark& other) const {
        return text == other.text && at == other.at && deleted == other.deleted;
    }
    bool operator!=(const SyncedMark& other) const { return !(*this == other); }
};

// What one book carries from machine to machine: the reading position with
// the time it was read, the bookmarks 1 to 5, the free marks, the encoding
// chosen for it and its catalogue fields. Positions are those of data.dat
// (1-based UTF-16 code units of the decoded text); -1 is "not set".
//
// Two documents merge field by field: the value set later wins (a tie goes
// to the larger value, so that the merge gives the same result on every
// machine whatever the order); free marks are united by position, a later
// deletion or a later setting deciding each one.
class SyncDocument {
public:
    static constexpr int kFormat = 1;

    Stamped<int> position{-1, 0};
    std::array<Stamped<int>, 5> bookmarks{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    QMap<int, SyncedMark> marks; // by position
    Stamped<QString> encoding;
    Stamped<QString> author;
    Stamped<int> genre{0, 0};

    // The positions of the marks that are not deleted, in order.
    QList<int> livePositions() const;

    QByteArray toJson() const;
    // Nothing when `json` is no document of ours (cut short, edited by hand,
    // another program's file, a newer format): such a document is never
    // merged.
    static std::optional<SyncDocument> fromJson(const QByteArray& json);

    static SyncDocument merged(const SyncDocument& a, const SyncDocument& b);

    bool operator==(const SyncDocument& other) const;
    bool operator!=(const SyncDocument& other) const { return !(*this == other); }
};
