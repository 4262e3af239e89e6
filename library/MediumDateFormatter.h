#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates as the windows show them: the medium date style of the interface language
// ("12.03.2024", "Mar 12, 2024"), optionally followed by the short time, in local time.
class MediumDateFormatter {
public:
    explicit MediumDateFormatter(bool withShortTime = false);

    QString string(const QDateTime& dateTime) const;
    // Identifies the output: two formatters with the same pattern format alike.
    const QString& pattern() const { return m_pattern; }

private:
    QLocale m_locale;
    QString m_pattern;
};
