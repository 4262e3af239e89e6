#include "library/MediumDateFormatter.h"

#include "app/L10n.h"

MediumDateFormatter::MediumDateFormatter(bool withShortTime)
{
    if (L10n::activeLanguage() == L10n::Language::English) {
        m_locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_pattern = withShortTime ? QStringLiteral("MMM d, yyyy, h:mm AP") : QStringLiteral("MMM d, yyyy");
    } else {
        m_locale = QLocale(QLocale::German, QLocale::Germany);
        m_pattern = withShortTime ? QStringLiteral("dd.MM.yyyy, HH:mm") : QStringLiteral("dd.MM.yyyy");
    }
}

QString MediumDateFormatter::string(const QDateTime& dateTime) const
{
    return m_locale.toString(dateTime.toLocalTime(), m_pattern);
}
