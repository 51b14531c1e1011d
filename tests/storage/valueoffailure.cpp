// Asks a failed result for its value, the way the argument says: as a const
// reference, a reference or a temporary. tst_database runs it and expects it
// to stop with the error's text.

#include "storage/DbResult.h"

#include <cstring>
#include <utility>

int main(int argc, char** argv) {
    DbResult<int> failed(DatabaseError(QStringLiteral("disk I/O error"), DatabaseError::IoError));
    const char* how = argc > 1 ? argv[1] : "";
    int value = 0;
    if (std::strcmp(how, "const") == 0)
        value = static_cast<const DbResult<int>&>(failed).value();
    else if (std::strcmp(how, "reference") == 0)
        value = failed.value();
    else
        value = std::move(failed).value();
    return value;
}
