#include "platform/Voice.h"

QString VoiceToken::attribute(const QString& attributeName) const {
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
