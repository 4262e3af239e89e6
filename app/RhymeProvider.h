#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The three outside rhyme-search services. The raw value is the display name and the form
// stored in the setting "defaultRhymeProvider".
enum class RhymeProvider { reimsuche, wasReimtSichAuf, reimOMat };

namespace RhymeProviders {

QList<RhymeProvider> allCases();
QString rawValue(RhymeProvider provider);
std::optional<RhymeProvider> fromRawValue(const QString& raw);
QString host(RhymeProvider provider);

// The lookup address for an already normalised word, or nothing when it cannot be built.
std::optional<QUrl> url(RhymeProvider provider, const QString& word);

// RFC 3986 percent-encoding that leaves only ASCII letters, digits and "-._~:" unencoded.
QString percentEncode(const QString& text);

} // namespace RhymeProviders
