#pragma once

#include <QCollator>
#include <QString>

// The system's localised string comparisons: trimming, equality that ignores case and
// diacritics, and the standard comparison that sorts names as the file manager does.
namespace LocalizedCompare {

// Without leading and trailing white space and line breaks (Unicode white space included).
QString trimmedWhitespaceAndNewlines(const QString& s);
// Equal under full case folding with the diacritics dropped: "Straße" equals "STRASSE",
// "Café" equals "cafe".
bool equalIgnoringCaseAndDiacritics(const QString& a, const QString& b);
// The localised standard comparison: < 0, 0 or > 0 (case-insensitive, numbers by value).
int localizedStandardCompare(const QString& a, const QString& b);
// The collator behind that comparison, for callers that sort many strings by sort keys.
QCollator localizedStandardCollator();

} // namespace LocalizedCompare
