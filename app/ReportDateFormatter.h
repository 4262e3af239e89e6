#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Dates of the report windows (the duplicate check, the import report): the medium date style
// of the interface language ("12.03.2024", "Mar 12, 2024"), optionally with the short time
// ("12.03.2024, 14:03", "Mar 12, 2024, 2:03 PM"), in local time. The language and the time zone
// are those of the moment the formatter is made: one formatter serves a whole window or report
// without looking the zone up again for every date.
class ReportDateFormatter {
public:
    explicit ReportDateFormatter(bool withShortTime);

    QString string(const QDateTime& date) const;

private:
    QLocale m_locale;
    QString m_pattern;
    QTimeZone m_zone;
};
