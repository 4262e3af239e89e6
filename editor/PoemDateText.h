#pragma once

#include <QDateTime>
#include <QString>

// A poem's date as its pane and its exports show it.
namespace PoemDateText {

// The day in local time, in the fixed German medium style "05.03.2026" whatever the interface
// language.
QString formatted(const QDateTime& date);

} // namespace PoemDateText
