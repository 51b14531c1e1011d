/*
 * Presents a voice token's attributes. languageNames turns its semicolon-separated hexadecimal
 * language ids into names, and attribute looks up fields by attribute name.
 */
#include "platform/Voice.h"

#include <QHash>
#include <QStringList>

QString VoiceToken::languageNames() const {
    // By the language's primary part (the low ten bits of the identifier):
    // 804, 404 and c04 are all Chinese.
    static const QHash<int, QString> names = {
        {0x04, QStringLiteral("中文")},     {0x09, QStringLiteral("英语")},
        {0x11, QStringLiteral("日语")},     {0x12, QStringLiteral("韩语")},
        {0x07, QStringLiteral("德语")},     {0x0c, QStringLiteral("法语")},
        {0x0a, QStringLiteral("西班牙语")}, {0x10, QStringLiteral("意大利语")},
        {0x16, QStringLiteral("葡萄牙语")}, {0x19, QStringLiteral("俄语")},
        {0x01, QStringLiteral("阿拉伯语")}, {0x2a, QStringLiteral("越南语")},
        {0x1e, QStringLiteral("泰语")},     {0x21, QStringLiteral("印尼语")},
        {0x3e, QStringLiteral("马来语")},   {0x13, QStringLiteral("荷兰语")},
    };
    QStringList shown;
    // Example: "804;409" gives 804 & 3FF = 4 and 409 & 3FF = 9, shown as 中文、英语. An id that is not
    // in the table, or is not hex, appears trimmed as written.
    for (const QString& id : language.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = id.trimmed().toInt(&ok, 16);
        shown << (ok ? names.value(value & 0x3FF, id.trimmed()) : id.trimmed());
    }
    return shown.join(QStringLiteral("、"));
}

QString VoiceToken::attribute(const QString& attributeName) const {
    // Names are matched case-sensitively; any other name gives an empty string.
    if (attributeName == QLatin1String("Name"))
        return name;
    if (attributeName == QLatin1String("Vendor"))
        return vendor;
    if (attributeName == QLatin1String("Gender"))
        return gender;
    if (attributeName == QLatin1String("Language"))
        return language;
    return QString();
}
