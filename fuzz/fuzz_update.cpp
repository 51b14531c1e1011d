// The update-information page as the server sends it: any bytes decode to a
// text, and reading its fields never fails; a build number read is the
// page's id or this program's own.

#include "FuzzCheck.h"
#include "dialogs/UpdateCheck.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString page = UpdateInfo::decode(bytes);
    const int build = UpdateInfo::publishedBuild(page);
    const std::optional<QString> id = UpdateInfo::value(page, u"id");
    if (!id)
        FUZZ_CHECK(build == UpdateInfo::BuildNumber);
    if (const std::optional<QString> version = UpdateInfo::value(page, u"VERSION")) {
        // A value never runs past its line.
        FUZZ_CHECK(!version->contains(QLatin1Char('\n')));
        FUZZ_CHECK(!version->contains(QLatin1Char('\r')));
    }
    return 0;
}
