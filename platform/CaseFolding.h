#pragma once

#include <QString>
#include <QStringView>

// Case mapping as the platform's string functions do it, which Qt's own functions fall
// short of in two places: QString::toCaseFolded() uses the simple folding only ("ß" stays
// "ß", the "ﬁ" ligature stays one letter), and QString::toLower() lowers a capital sigma to
// "σ" even at the end of a word. Both mappings are ICU's full ones (root locale); the functions
// are locale-independent and safe on any thread.
namespace CaseFolding {

// Full Unicode case folding: "Straße" and "STRASSE" both give "strasse".
QString folded(QStringView text);

// Full folding with the diacritics dropped (decomposed, non-spacing marks removed): the key
// of a comparison that ignores case and diacritics.
QString foldedIgnoringDiacritics(QStringView text);

// Case-insensitive comparison by full folding, code unit by code unit as the platform's
// non-localised case-insensitive comparison: < 0, 0 or > 0.
int compare(QStringView a, QStringView b);
bool equal(QStringView a, QStringView b);

// Full lower-case mapping, locale-independent, with the Greek final sigma: "ΟΔΟΣ" gives "οδος".
QString lowerCased(QStringView text);

} // namespace CaseFolding
