#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates of the report windows (the duplicate check, the import report): the medium date style
// of the interface language ("12.03.2024", "Mar 12, 2024"), optionally with the short time
// ("12.03.2024, 14:03", "Mar 12, 2024, 2:03 PM"), in local time.
class ReportDateFormatter {
public:
    explicit ReportDateFormatter(bool withShortTime);

    QString string(const QDateTime& date) const;

private:
    QLocale m_locale;
    QString m_pattern;
};
