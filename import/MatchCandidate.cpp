/*
 * Hashes a candidate over all three fields, consistent with its equality.
 */
#include "import/MatchCandidate.h"

size_t qHash(const MatchCandidate& candidate, size_t seed)
{
    return qHashMulti(seed, candidate.poemObjectURI(), candidate.poemTitle(), candidate.score());
}
