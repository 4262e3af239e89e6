/*
 * Builds statistics from a list of poems. Each poem is reduced to a snapshot and counted into the
 * archive totals and into a per-category entry found through a name-to-index hash. The
 * without-counts are derived afterwards, and the categories are sorted by size, then by localized
 * name. The report then renders as summary text, a PDF body and JSON. All three show shares
 * through percentText, which rounds the shortest decimal form of a fraction, half to even, in
 * tenths of a percent.
 */
#include "reports/StatisticsReport.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "platform/Clock.h"
#include "platform/JsonWriter.h"
#include "platform/LocalizedCompare.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// What the report reads of one poem.
struct PoemStatisticSnapshot {
    // A category or text made only of whitespace and line breaks counts as none.
    explicit PoemStatisticSnapshot(const Poem& poem)
        : category(LocalizedCompare::trimmedWhitespaceAndNewlines(poem.category().value_or(QString())))
        , hasText(!LocalizedCompare::trimmedWhitespaceAndNewlines(poem.text().value_or(QString())).isEmpty())
        , hasDate(poem.date().has_value())
        , isPublished(poem.isPublished())
        , inPodcast(poem.inPodcast())
        , updatedAt(poem.updatedAt())
    {
    }

    QString category;
    bool hasText;
    bool hasDate;
    bool isPublished;
    bool inPodcast;
    std::optional<QDateTime> updatedAt;
};

// Rounds the decimal digits × 10^exponent to a whole number, half to even. Nothing when the
// result does not fit.
std::optional<qint64> roundHalfEven(const QString& digits, int exponent)
{
    if (exponent >= 0) {
        // At most 17 digits, well inside qint64; digits "25" with exponent 1 give 250.
        if (digits.size() + exponent > 17)
            return std::nullopt;
        return (digits + QString(exponent, u'0')).toLongLong();
    }
    const qsizetype keep = digits.size() + exponent; // digits before the decimal point
    if (keep > 17)
        return std::nullopt;
    if (keep < 0)
        return 0; // below a tenth of a unit
    // dropped always holds at least one digit, because a negative exponent makes keep smaller than
    // the digit count. Digits "1225" with exponent −1 keep 122 and drop "5", an exact half; 122 is
    // even, so the result is 122. "1235" gives 123, which is odd, so 124. "7" with −1 has keep 0
    // and rounds up to 1.
    const qint64 kept = keep == 0 ? 0 : digits.left(keep).toLongLong();
    const QStringView dropped = QStringView(digits).mid(keep);
    const QChar first = dropped.front();
    bool up = first > u'5';
    if (first == u'5') {
        const bool exactHalf = std::all_of(dropped.begin() + 1, dropped.end(), [](QChar c) { return c == u'0'; });
        up = !exactHalf || kept % 2 == 1;
    }
    return kept + (up ? 1 : 0);
}

QString plainNumber(qint64 n)
{
    return QString::number(n);
}

// The counts and shares the archive and each category both write, under the same keys.
template <typename Figures>
void insertFigures(QJsonObject& object, const Figures& f)
{
    object.insert(QStringLiteral("mitText"), f.withText);
    object.insert(QStringLiteral("ohneText"), f.withoutText);
    object.insert(QStringLiteral("mitDatum"), f.withDate);
    object.insert(QStringLiteral("ohneDatum"), f.withoutDate);
    object.insert(QStringLiteral("veröffentlicht"), f.published);
    object.insert(QStringLiteral("podcast"), f.podcast);
    object.insert(QStringLiteral("mitTextProzent"), f.withTextPercent());
    object.insert(QStringLiteral("ohneTextProzent"), f.withoutTextPercent());
    object.insert(QStringLiteral("mitDatumProzent"), f.withDatePercent());
    object.insert(QStringLiteral("ohneDatumProzent"), f.withoutDatePercent());
    object.insert(QStringLiteral("veröffentlichtProzent"), f.publishedPercent());
    object.insert(QStringLiteral("podcastProzent"), f.podcastPercent());
}

} // namespace

QString StatisticsReport::DateFormatter::string(const QDateTime& date) const
{
    // Converted to local time first, so a UTC time shows as the local clock reads it.
    return m_locale.toString(date.toLocalTime(), QStringLiteral("dd.MM.yyyy, HH:mm"));
}

std::optional<QString> StatisticsReport::PercentFormatter::string(double fraction) const
{
    // NaN and infinity give nothing, and percentText then shows its fallback.
    if (!std::isfinite(fraction))
        return std::nullopt;
    // Round the shortest decimal form of the value, as a decimal formatter does, so that
    // 0.1225 is a tie (12,2 %) rather than whatever its binary neighbour rounds to.
    const QString scientific = QString::number(std::abs(fraction), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.left(e);
    digits.remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    // value = digits × 10^(exponent − (n − 1)); in tenths of a percent: × 1000.
    const std::optional<qint64> tenths = roundHalfEven(digits, exponent - int(digits.size() - 1) + 3);
    if (!tenths)
        return std::nullopt;
    static const QLocale german(QLocale::German, QLocale::Germany);
    QString text = german.toString(*tenths / 10);
    if (*tenths % 10 != 0)
        text += u',' + QString::number(*tenths % 10);
    // A minus is added only when something non-zero is left after rounding, so −0.0001 gives "0 %"
    // rather than "-0 %". signbit is used because the digits came from the absolute value.
    if (std::signbit(fraction) && *tenths != 0)
        text.prepend(u'-');
    // A no-break space keeps the number and the % sign on one line.
    return text + QChar(0x00A0) + u'%';
}

const StatisticsReport::DateFormatter& StatisticsReport::dateFormatter()
{
    // Built once on first use and shared by every report.
    static const DateFormatter formatter;
    return formatter;
}

const StatisticsReport::PercentFormatter& StatisticsReport::percentFormatter()
{
    static const PercentFormatter formatter;
    return formatter;
}

QString StatisticsReport::percentText(qint64 x, qint64 n)
{
    // A share of no poems is 0; 3 of 8 is 0.375, shown as "37,5 %".
    const double fraction = n < 1 ? 0.0 : double(x) / double(n);
    return percentFormatter().string(fraction).value_or(QStringLiteral("0 %"));
}

StatisticsReport StatisticsReport::make(const QList<Poem*>& poems)
{
    StatisticsReport report;
    // Poems without a category gather under this localized name, and a category typed with the
    // same name joins them.
    const QString uncategorised = L10n::localized(QStringLiteral("Ohne Kategorie"));
    QHash<QString, qsizetype> categoryIndex;
    for (const Poem* poem : poems) {
        const PoemStatisticSnapshot s(*poem);
        ++report.totalPoems;
        report.withText += s.hasText;
        report.withDate += s.hasDate;
        report.published += s.isPublished;
        report.podcast += s.inPodcast;
        // The newest change time wins; poems without one are skipped.
        if (s.updatedAt && (!report.lastUpdated || *s.updatedAt > *report.lastUpdated))
            report.lastUpdated = s.updatedAt;

        const QString name = s.category.isEmpty() ? uncategorised : s.category;
        auto it = categoryIndex.constFind(name);
        if (it == categoryIndex.constEnd()) {
            // New names get the next index into categories, so before sorting they stand in the
            // order first met.
            it = categoryIndex.insert(name, report.categories.size());
            report.categories.append(CategoryStatistic{name});
        }
        CategoryStatistic& c = report.categories[*it];
        ++c.count;
        c.withText += s.hasText;
        c.withDate += s.hasDate;
        c.published += s.isPublished;
        c.podcast += s.inPodcast;
    }
    // Derived once after counting, for the archive and then for each category.
    report.withoutText = report.totalPoems - report.withText;
    report.withoutDate = report.totalPoems - report.withDate;
    for (CategoryStatistic& c : report.categories) {
        c.withoutText = c.count - c.withText;
        c.withoutDate = c.count - c.withDate;
    }
    const QCollator collator = LocalizedCompare::localizedStandardCollator();
    std::stable_sort(report.categories.begin(), report.categories.end(),
                     [&](const CategoryStatistic& a, const CategoryStatistic& b) {
                         // Larger categories come first. Equal counts go by the localized
                         // collator, and stable_sort keeps first-met order where the collator
                         // calls names equal.
                         if (a.count != b.count)
                             return a.count > b.count;
                         return collator.compare(a.name, b.name) < 0;
                     });
    // Each call gets a new id and the current UTC time.
    report.id = QUuid::createUuid();
    report.createdAt = quill::Clock::nowUtc();
    return report;
}

QString StatisticsReport::attentionSummary() const
{
    // With no open tasks this is one sentence; otherwise it lists the non-zero missing counts,
    // joined by commas.
    if (openTasksCount() == 0)
        return L10n::localized(QStringLiteral("Alle Gedichte haben Text und Datum."));
    QStringList parts;
    if (withoutText > 0)
        parts << L10n::localizedFormat(QStringLiteral("%d ohne Text"), withoutText);
    if (withoutDate > 0)
        parts << L10n::localizedFormat(QStringLiteral("%d ohne Datum"), withoutDate);
    return parts.join(QStringLiteral(", "));
}

QString StatisticsReport::summaryText() const
{
    const auto line = [](const char* label, const QString& value) {
        return L10n::localized(QString::fromUtf8(label)) + QStringLiteral(": ") + value;
    };
    const auto withShare = [this](qint64 value) {
        // Each count is shown with its share of totalPoems; the two "not" counts below are shown
        // bare.
        return plainNumber(value) + QStringLiteral(" (") + percentText(value, totalPoems) + u')';
    };
    return QStringList{
        line("Gesamt", plainNumber(totalPoems)),
        line("Mit Text", withShare(withText)),
        line("Ohne Text", withShare(withoutText)),
        line("Mit Datum", withShare(withDate)),
        line("Ohne Datum", withShare(withoutDate)),
        line("Veröffentlicht", withShare(published)),
        line("Nicht veröffentlicht", plainNumber(unpublished())),
        line("Podcast", withShare(podcast)),
        line("Nicht Podcast", plainNumber(notInPodcast())),
        line("Kategorien", plainNumber(categories.size())),
        line("Aufgaben", attentionSummary()),
    }
        .join(u'\n');
}

QString StatisticsReport::pdfBody() const
{
    // The summary, then the last change time when known, a blank line, the heading, a blank line,
    // and one line per category in sorted order.
    QStringList lines{summaryText()};
    if (lastUpdated)
        lines << L10n::localized(QStringLiteral("Zuletzt geändert")) + QStringLiteral(": ")
                + dateFormatter().string(*lastUpdated);
    lines << QString() << L10n::localized(QStringLiteral("Kategorien")) << QString();
    for (const CategoryStatistic& c : categories)
        lines << L10n::localizedFormat(QStringLiteral("%@: %d gesamt, %d mit Text, %d ohne Text, %d ohne Datum"), c.name, c.count,
                                       c.withText, c.withoutText, c.withoutDate);
    return lines.join(u'\n');
}

QJsonObject CategoryStatistic::encode() const
{
    QJsonObject object{
        {QStringLiteral("name"), name},
        {QStringLiteral("gesamt"), count},
    };
    insertFigures(object, *this);
    return object;
}

QJsonObject StatisticsReport::encode() const
{
    QJsonArray categoryArray;
    for (const CategoryStatistic& c : categories)
        categoryArray.append(c.encode());
    QJsonObject root{
        {QStringLiteral("id"), JsonWriter::uuidString(id)},     {QStringLiteral("erstelltAm"), JsonWriter::dateString(createdAt)},
        {QStringLiteral("gedichteGesamt"), totalPoems},         {QStringLiteral("kategorien"), categoryArray},
        {QStringLiteral("nichtVeröffentlicht"), unpublished()}, {QStringLiteral("nichtPodcast"), notInPodcast()},
        {QStringLiteral("offeneAufgaben"), openTasksCount()},   {QStringLiteral("zusammenfassung"), attentionSummary()},
    };
    insertFigures(root, *this);
    if (lastUpdated)
        root.insert(QStringLiteral("zuletztGeändert"), JsonWriter::dateString(*lastUpdated));
    return root;
}
