/*
 * Serves one row per category statistic to the list view. Each role is computed on request from
 * the localized formats that the constructor fetched once. The accessible text joins all the
 * visible texts of a row into one line.
 */
#include "reports/CategoryListModel.h"

#include "app/L10n.h"
#include "reports/StatisticsReport.h"

namespace {

// A category with a count of 0 gives a share of 0 instead of dividing by zero.
double share(qint64 value, qint64 total)
{
    return total < 1 ? 0.0 : double(value) / double(total);
}

QString shareText(double fraction)
{
    // When the formatter gives no string, "0 %" is shown.
    return StatisticsReport::percentFormatter().string(fraction).value_or(QStringLiteral("0 %"));
}

} // namespace

// m_categories is a reference, so the list passed in must outlive the model.
CategoryListModel::CategoryListModel(const QList<CategoryStatistic>& categories, QObject* parent)
    : QAbstractListModel(parent)
    , m_categories(categories)
    , m_progressFormat(L10n::localized(QStringLiteral("%@: %d von %d")))
    , m_metricFormat(L10n::localized(QStringLiteral("%@: %d (%@)")))
    , m_textLabel(L10n::localized(QStringLiteral("Text")))
    , m_metricTitles{L10n::localized(QStringLiteral("Ohne Text")), L10n::localized(QStringLiteral("Ohne Datum")),
                     L10n::localized(QStringLiteral("Veröffentlicht")), L10n::localized(QStringLiteral("Podcast"))}
{
}

int CategoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_categories.size());
}

QStringList CategoryListModel::metricTexts(const CategoryStatistic& c) const
{
    const qint64 values[] = {c.withoutText, c.withoutDate, c.published, c.podcast};
    QStringList texts;
    // For example, withoutText = 2 and count = 5 give "Ohne Text: 2 (40 %)" in the format's
    // language.
    for (int i = 0; i < 4; ++i)
        texts << L10n::format(m_metricFormat, m_metricTitles[i], values[i], shareText(share(values[i], c.count)));
    return texts;
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end of the list give an empty QVariant.
    if (!index.isValid() || index.row() >= m_categories.size())
        return {};
    const CategoryStatistic& c = m_categories[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return c.name;
    case CountRole:
        return QString::number(c.count);
    case ProgressTextRole:
        return L10n::format(m_progressFormat, m_textLabel, c.withText, c.count);
    case ShareTextRole:
        return shareText(share(c.withText, c.count));
    case PercentRole:
        return share(c.withText, c.count);
    case MetricTextsRole:
        return metricTexts(c);
    case Qt::AccessibleTextRole:
        // This reuses data() for the progress and share texts, so a screen reader hears the same
        // words the row shows.
        return QStringList{c.name, QString::number(c.count), data(index, ProgressTextRole).toString(),
                           data(index, ShareTextRole).toString()}
                   .join(QStringLiteral(", "))
            + QStringLiteral(", ") + metricTexts(c).join(QStringLiteral(", "));
    default:
        return {};
    }
}
