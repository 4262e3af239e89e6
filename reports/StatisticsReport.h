#pragma once

#include "reports/CategoryStatistic.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <optional>

class Poem;

// How complete the archive is: the counts of a list of poems, the same counts per category,
// the latest change and what is still open. A snapshot computed on demand and never stored;
// its texts are looked up anew every time they are read.
class StatisticsReport {
public:
    // Dates of every statistics text: fixed to de_DE, medium date and short time
    // ("14.03.2024, 09:05"), in local time, whatever the interface language.
    class DateFormatter {
    public:
        QString string(const QDateTime& date) const;

    private:
        QLocale m_locale{QLocale::German, QLocale::Germany};
    };

    // Shares of every statistics text: fixed to de_DE, a fraction from 0 to 1 shown as a
    // percentage with at most one fraction digit rounded half to even, a decimal comma and a
    // no-break space before "%" (0.125 → "12,5 %"). Nothing for values it cannot show.
    class PercentFormatter {
    public:
        std::optional<QString> string(double fraction) const;
    };

    static const DateFormatter& dateFormatter();
    static const PercentFormatter& percentFormatter();

    // The share text of x out of n: the share is 0 when n < 1; "0 %" (ordinary blank) when
    // the formatter gives nothing.
    static QString percentText(qint64 x, qint64 n);

    // The report of exactly these poems (trash included when given). Reads category, text,
    // date, the two flags and updatedAt; changes nothing.
    static StatisticsReport make(const QList<Poem*>& poems);

    QUuid id;
    QDateTime createdAt;
    qint64 totalPoems = 0;
    qint64 withText = 0;
    qint64 withoutText = 0;
    qint64 withDate = 0;
    qint64 withoutDate = 0;
    qint64 published = 0;
    qint64 podcast = 0;
    QList<CategoryStatistic> categories;
    std::optional<QDateTime> lastUpdated;

    // Shares of the total as fractions from 0 to 1; 0 for an empty report.
    double withTextPercent() const { return share(withText); }
    double withoutTextPercent() const { return share(withoutText); }
    double withDatePercent() const { return share(withDate); }
    double withoutDatePercent() const { return share(withoutDate); }
    double publishedPercent() const { return share(published); }
    double podcastPercent() const { return share(podcast); }
    qint64 unpublished() const { return totalPoems - published; }
    qint64 notInPodcast() const { return totalPoems - podcast; }
    // A poem without text and without date counts twice.
    qint64 openTasksCount() const { return withoutText + withoutDate; }

    // "Alle Gedichte haben Text und Datum." or "3 ohne Text, 5 ohne Datum" (looked up).
    QString attentionSummary() const;
    // Eleven "label: value" lines.
    QString summaryText() const;
    // The text of the statistics PDF: the summary, the latest change, the category lines.
    QString pdfBody() const;

    // The root object of the statistics file (German keys; "zuletztGeändert" only when the
    // report has a latest change).
    QJsonObject encode() const;

private:
    double share(qint64 value) const { return totalPoems < 1 ? 0.0 : double(value) / double(totalPoems); }
};
