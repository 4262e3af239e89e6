/*
 * Formats the date's day in local time in a fixed German pattern, whatever the locale.
 */
#include "editor/PoemDateText.h"

#include <QLocale>

namespace PoemDateText {

QString formatted(const QDateTime& date)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(date.toLocalTime().date(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace PoemDateText
