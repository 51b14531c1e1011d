#include "platform/HttpTransport.h"

#include "platform/LibraryFunction.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifndef QUILLORY_NETWORK_LIBRARY
#define QUILLORY_NETWORK_LIBRARY "libquillory-network.so"
#endif
#ifndef QUILLORY_LIBRARY_FROM_BIN
#define QUILLORY_LIBRARY_FROM_BIN "../lib/quillory"
#endif

namespace {

// The network library's factory, looked up once; null when the library
// cannot be loaded. The library stays loaded for the rest of the run: the
// transports it makes run its code.
HttpTransportFactory factory() {
    static const HttpTransportFactory found = []() -> HttpTransportFactory {
        QStringList candidates;
        const QString configured = qEnvironmentVariable("QUILLORY_NETWORK_LIBRARY");
        if (!configured.isEmpty()) {
            candidates << configured;
        } else {
            // Beside the program (the build folder, a portable copy), else in
            // an installed reader's library folder.
            const QString program = Paths::executableFolder();
            candidates << program + QStringLiteral(QUILLORY_NETWORK_LIBRARY)
                       << QDir::cleanPath(program + QStringLiteral(QUILLORY_LIBRARY_FROM_BIN
                                                                   "/" QUILLORY_NETWORK_LIBRARY));
        }
        for (const QString& candidate : candidates) {
            if (!QFileInfo(candidate).isFile())
                continue;
            QLibrary library(candidate);
            HttpTransportFactory create = nullptr;
            if (library.load() && resolveFunction(library, QUILLORY_HTTP_TRANSPORT_FACTORY, create))
                return create;
        }
        return nullptr;
    }();
    return found;
}

} // namespace

std::unique_ptr<HttpTransport> HttpTransport::create() {
    const HttpTransportFactory make = factory();
    return std::unique_ptr<HttpTransport>(make ? make() : nullptr);
}
