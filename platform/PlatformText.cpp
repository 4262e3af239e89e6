/*
 * Keeps a single installed lookup in an atomic, so any thread may set or use it; when none is
 * installed, keys come back unchanged.
 */
#include "platform/PlatformText.h"

#include <atomic>

namespace {

std::atomic<PlatformText::Lookup> installedLookup{nullptr};

} // namespace

namespace PlatformText {

void setLookup(Lookup lookup)
{
    installedLookup.store(lookup);
}

QString localized(const QString& germanKey)
{
    const Lookup lookup = installedLookup.load();
    return lookup ? lookup(germanKey) : germanKey;
}

} // namespace PlatformText
