#include "platform/LocalizedCompare.h"

#include "platform/CaseFolding.h"

#include <QLocale>

namespace LocalizedCompare {

QString trimmedWhitespaceAndNewlines(const QString& s)
{
    // QString::trimmed() covers the Unicode white space, tab and the line breaks.
    return s.trimmed();
}

bool equalIgnoringCaseAndDiacritics(const QString& a, const QString& b)
{
    return CaseFolding::foldedIgnoringDiacritics(a) == CaseFolding::foldedIgnoringDiacritics(b);
}

QCollator localizedStandardCollator()
{
    // Qt's collator compares plainly in the C locale (no numeric mode, case-sensitive), so a
    // process without a locale setting collates as English, which the standard comparison
    // of such a system would do too.
    const auto collationLocale = [] {
        const QLocale current;
        return current.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : current;
    };
    thread_local QLocale locale = collationLocale();
    thread_local QCollator collator = [] {
        QCollator c{locale};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QLocale wanted = collationLocale();
    if (wanted != locale) {
        locale = wanted;
        collator.setLocale(locale);
    }
    return collator;
}

int localizedStandardCompare(const QString& a, const QString& b)
{
    return localizedStandardCollator().compare(a, b);
}

} // namespace LocalizedCompare
