#pragma once

#include <QString>

// The title key of a poem: lower case, umlauts and ß spelled out, punctuation turned into
// blanks, blank runs collapsed. Stored as Poem::titleNormalized and computed on the fly by
// search, matching and the duplicate check; every caller must get byte-identical keys.
QString normalizeTitle(const QString& title);
