#pragma once

#include <QByteArray>
#include <QStringView>

// Search keys for the library's "contains" searches, which ignore case and diacritics.
// A text is folded once into UTF-8 bytes (decomposed, combining marks dropped, case-folded);
// a folded query is then a plain byte substring of a folded text exactly when it is a
// substring under the case- and diacritic-insensitive comparison.
namespace SearchFolding {

QByteArray fold(QStringView text);
// Appends the folding of the text to out (what fold() gives, without a string of its own).
void appendFolded(QByteArray& out, QStringView text);

// Whether the folded needle occurs in the folded haystack. An empty needle occurs nowhere,
// as with the platform's string search.
bool contains(const QByteArray& foldedHaystack, const QByteArray& foldedNeedle);

} // namespace SearchFolding
