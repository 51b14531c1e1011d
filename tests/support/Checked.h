#pragma once

// For test helpers that set up or read back data.dat: the value of a result
// that must succeed. A failure ends the test program with the statement's
// message, rather than letting the test go on with data it never made.

#include "storage/DbResult.h"

#include <QtGlobal>
#include <utility>

template <class T> T checked(DbResult<T> result) {
    if (!result.ok())
        qFatal("data.dat: %s", qPrintable(result.error().message()));
    return std::move(result).value();
}

inline void checked(const DbResult<>& result) {
    if (!result.ok())
        qFatal("data.dat: %s", qPrintable(result.error().message()));
}
