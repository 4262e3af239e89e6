#pragma once

#include <QJsonObject>
#include <QString>

// The counts of one category of a statistics report. Identified by its name, which is unique
// within one report.
struct CategoryStatistic {
    QString name;
    qint64 count = 0;
    qint64 withText = 0;
    qint64 withoutText = 0;
    qint64 withDate = 0;
    qint64 withoutDate = 0;
    qint64 published = 0;
    qint64 podcast = 0;

    // Shares of the category's count as fractions from 0 to 1; 0 when the count is 0.
    double withTextPercent() const { return share(withText); }
    double withoutTextPercent() const { return share(withoutText); }
    double withDatePercent() const { return share(withDate); }
    double withoutDatePercent() const { return share(withoutDate); }
    double publishedPercent() const { return share(published); }
    double podcastPercent() const { return share(podcast); }

    // The object of the statistics file: the eight counts under their German keys, then
    // the six shares.
    QJsonObject encode() const;

    friend bool operator==(const CategoryStatistic&, const CategoryStatistic&) = default;

private:
    double share(qint64 value) const { return count < 1 ? 0.0 : double(value) / double(count); }
};
