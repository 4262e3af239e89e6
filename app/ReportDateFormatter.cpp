#include "app/ReportDateFormatter.h"

#include "app/L10n.h"

ReportDateFormatter::ReportDateFormatter(bool withShortTime)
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
    return m_locale.toString(date.toLocalTime(), m_pattern);
}
