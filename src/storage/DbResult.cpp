#include "storage/DbResult.h"

#include <cstdlib>

void stopAtValueOfFailure(const DatabaseError& error) {
    // qFatal writes through the message handler (stderr, the journal) and
    // aborts, in release builds too.
    qFatal("DbResult::value() of a failed result: %s (code %d)", qUtf8Printable(error.message()),
           error.code());
    std::abort(); // Qt does not mark qFatal as never returning for MSVC
}
