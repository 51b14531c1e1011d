#pragma once

#include <QString>
#include <optional>

// A book known by its bytes, not by its path: the same novel under another
// name or in another folder on another machine has the same fingerprint.
// It is the file's size and a SHA-256 of its first and last 64 KiB, read in
// a few milliseconds whatever the size of the file; an edit in the middle
// of a large file that keeps its size goes unseen, which the reader's
// positions survive anyway.
namespace BookFingerprint {

// "<size>-<32 hex digits>"; nothing when the file cannot be read.
std::optional<QString> of(const QString& fileName);

} // namespace BookFingerprint
