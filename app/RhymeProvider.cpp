/*
 * Maps each rhyme service to its stored name and host, and builds its lookup URL. The word is
 * percent-encoded byte by byte from UTF-8 and spliced into the service's own pattern. The result
 * is parsed strictly, so a string that QUrl rejects yields no URL.
 */
#include "app/RhymeProvider.h"

namespace RhymeProviders {

QList<RhymeProvider> allCases()
{
    // fromRawValue tries the providers in this order.
    return {RhymeProvider::reimsuche, RhymeProvider::wasReimtSichAuf, RhymeProvider::reimOMat};
}

QString rawValue(RhymeProvider provider)
{
    switch (provider) {
    case RhymeProvider::reimsuche:
        return QStringLiteral("Reimsuche");
    case RhymeProvider::wasReimtSichAuf:
        return QStringLiteral("Was reimt sich auf?");
    case RhymeProvider::reimOMat:
        return QStringLiteral("Reim-o-mat");
    }
    // Reached only for a value outside the three enumerators, giving an empty string.
    return {};
}

std::optional<RhymeProvider> fromRawValue(const QString& raw)
{
    for (RhymeProvider p : allCases()) {
        if (rawValue(p) == raw)
            return p;
    }
    // The match is exact and case-sensitive; an unknown or empty name gives no provider.
    return std::nullopt;
}

QString host(RhymeProvider provider)
{
    switch (provider) {
    case RhymeProvider::reimsuche:
        return QStringLiteral("www.reimsuche.de");
    case RhymeProvider::wasReimtSichAuf:
        return QStringLiteral("www.was-reimt-sich-auf.de");
    case RhymeProvider::reimOMat:
        return QStringLiteral("www.reimomat.de");
    }
    return {};
}

QString percentEncode(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    // Three characters per byte is the worst case, so one reservation covers any input.
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // The cast to unsigned makes bytes above 0x7F compare and shift as 128 to 255 instead of
        // as negative values.
        const auto b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~' || b == ':';
        if (unreserved) {
            out.append(QLatin1Char(static_cast<char>(b)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[b >> 4]));
            // Each byte is written as its high nibble then its low one, so "ü" (UTF-8 bytes C3 BC)
            // becomes "%C3%BC" and a space becomes "%20".
            out.append(QLatin1Char(hex[b & 0x0F]));
        }
    }
    return out;
}

std::optional<QUrl> url(RhymeProvider provider, const QString& word)
{
    const QString encoded = percentEncode(word);
    QString address = QStringLiteral("https://") + host(provider);
    switch (provider) {
    case RhymeProvider::reimsuche:
        address += QStringLiteral("/reime/") + encoded;
        break;
    case RhymeProvider::wasReimtSichAuf:
        address += QStringLiteral("/") + encoded + QStringLiteral(".html");
        break;
    case RhymeProvider::reimOMat:
        address += QStringLiteral("/reimApp.php?reimwort=") + encoded;
        break;
    }
    // Strict parsing makes a malformed address invalid instead of being silently corrected, and an
    // invalid address becomes nullopt.
    const QUrl result(address, QUrl::StrictMode);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace RhymeProviders
