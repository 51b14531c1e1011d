#pragma once

#include <QColor>

// Colours are stored as Windows colour values: 0x00BBGGRR. Negative values
// name Windows system colours, which have no meaning here; they read as black.
inline QColor colorFromBgr(qint64 value) {
    if (value < 0)
        return QColor(Qt::black);
    const auto v = static_cast<quint32>(value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

inline qint64 bgrFromColor(const QColor& color) {
    return static_cast<qint64>(color.red()) | (static_cast<qint64>(color.green()) << 8) |
           (static_cast<qint64>(color.blue()) << 16);
}
