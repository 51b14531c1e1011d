#include "app/MainForm.h"
#include "app/TApplication.h"
#include "platform/Fonts.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    Fonts::installSubstitutions();

    TReader reader(QApplication::arguments());
    if (const std::optional<int> exitCode = reader.FormCreate())
        return *exitCode;
    reader.show();
    return QApplication::exec();
}
