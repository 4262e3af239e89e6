#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates of the duplicate check: the medium date style of the interface language
// ("12.03.2024", "Mar 12, 2024"), optionally with the short time, in local time.
class ReportDateFormatter {
public:
    explicit ReportDateFormatter(bool withShortTime);

    QString string(const QDateTime& date) const;

private:
    QLocale m_locale;
    QString m_pattern;
};
