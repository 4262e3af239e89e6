#include "app/ReportDateFormatter.h"

#include "app/L10n.h"

ReportDateFormatter::ReportDateFormatter(bool withShortTime)
    : m_zone(QTimeZone::systemTimeZone())
{
    if (L10n::activeLanguage() == L10n::Language::English) {
        m_locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_pattern = withShortTime ? QStringLiteral("MMM d, yyyy, h:mm AP") : QStringLiteral("MMM d, yyyy");
    } else {
        m_locale = QLocale(QLocale::German, QLocale::Germany);
        m_pattern = withShortTime ? QStringLiteral("dd.MM.yyyy, HH:mm") : QStringLiteral("dd.MM.yyyy");
    }
}

QString ReportDateFormatter::string(const QDateTime& date) const
{
    // The offset at that moment from the zone's own table: converting to local time would
    // look the system's zone up again (its zone file) for every date.
    const QDateTime local = m_zone.isValid() ? date.toOffsetFromUtc(m_zone.offsetFromUtc(date)) : date.toLocalTime();
    return m_locale.toString(local, m_pattern);
}
