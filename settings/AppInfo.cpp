/*
 * Gives the version text from compile-time definitions, as the short version followed by the build
 * in parentheses, with "1.0" and "1" as defaults.
 */
#include "settings/AppInfo.h"

#ifndef QUILL_SHORT_VERSION
// Used only when the build does not define these values.
#define QUILL_SHORT_VERSION "1.0"
#endif
#ifndef QUILL_BUILD_NUMBER
#define QUILL_BUILD_NUMBER "1"
#endif

namespace AppInfo {

QVariantMap bundleInfo()
{
    return {{QStringLiteral("shortVersion"), QStringLiteral(QUILL_SHORT_VERSION)},
            {QStringLiteral("build"), QStringLiteral(QUILL_BUILD_NUMBER)}};
}

QString versionText(const QVariantMap& info)
{
    const auto text = [&info](const QString& key, const QString& fallback) {
        const QVariant value = info.value(key);
        // Only values of type QString are used: a number, an empty variant or a missing key all
        // give the fallback. For example, {"shortVersion": "1.2"} alone gives "1.2 (1)".
        return value.typeId() == QMetaType::QString ? value.toString() : fallback;
    };
    return text(QStringLiteral("shortVersion"), QStringLiteral("1.0")) + QStringLiteral(" (")
        + text(QStringLiteral("build"), QStringLiteral("1")) + QLatin1Char(')');
}

QString versionText()
{
    return versionText(bundleInfo());
}

} // namespace AppInfo
