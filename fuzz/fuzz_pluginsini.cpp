// plugins.ini as anyone may write it: discovery reads any bytes without
// failing, and with no plug-in library in its folders lists nothing and
// leaves the open dialog's filter as designed. (The folder is empty, so no
// library is ever loaded.)

#include "FuzzCheck.h"
#include "documents/PluginHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    folder = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString ini = folder->filePath(QStringLiteral("plugins.ini"));
    QFile file(ini);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    file.close();

    PluginHost host;
    PluginHost::Places places;
    places.iniFile = ini;
    places.folders = {folder->filePath(QStringLiteral("plugins"))};
    host.discover(places);
    FUZZ_CHECK(host.headExtensions().isEmpty());
    FUZZ_CHECK(host.tailExtensions().isEmpty());
    const QList<FileFilter> design = {
        {QStringLiteral("文本文件(*.txt)"), {QStringLiteral("*.txt")}},
        {QStringLiteral("所有文件(*.*)"), {QStringLiteral("*.*")}}};
    const QList<FileFilter> offered = host.filters(design);
    FUZZ_CHECK(offered.mid(offered.size() - design.size()) == design);
    return 0;
}
