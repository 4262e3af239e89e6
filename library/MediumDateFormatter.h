#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

#include <mutex>

// Dates as the windows show them: the medium date style of a locale, optionally followed by
// the short time, in local time. The styles are the locale's own (CLDR, through ICU, as the
// platform's date formatter): "14.12.2026" in German, "Dec 14, 2026" in US English,
// "14 Dec 2026" in British English, "14 déc. 2026" in French.
class MediumDateFormatter {
public:
    // The windows' locale: "de" or "en" when the language setting chooses German or English,
    // else the system's current locale (QLocale()).
    explicit MediumDateFormatter(bool withShortTime = false);
    MediumDateFormatter(const QLocale& locale, bool withShortTime);
    ~MediumDateFormatter();
    MediumDateFormatter(const MediumDateFormatter&) = delete;
    MediumDateFormatter& operator=(const MediumDateFormatter&) = delete;

    QString string(const QDateTime& dateTime) const;
    // Identifies the output: two formatters with the same pattern format alike.
    const QString& pattern() const { return m_pattern; }

    // The locale the windows show dates in, from the language setting. A system without a
    // locale of its own (the C locale) gets the locale of the interface language.
    static QLocale windowLocale();

private:
    QString format(const QDateTime& localTime) const;

    QLocale m_locale;
    QString m_pattern;
    bool m_withTime = false;
    void* m_format = nullptr; // the ICU formatter (UDateFormat*); null when ICU refused the locale
    mutable std::mutex m_mutex;
    mutable QHash<QDate, QString> m_days; // date-only texts already made
};
