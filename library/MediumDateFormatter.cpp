/*
 * Formats dates in ICU's medium date style, optionally with the short time, and caches the
 * date-only texts. The constructor opens one UDateFormat fixed to UTC and records a pattern string
 * that identifies the output. string converts to local time, and format hands ICU that wall-clock
 * time dressed as UTC, so ICU applies no second zone shift. If ICU fails to open, a numeric Qt
 * pattern takes over.
 */
#include "library/MediumDateFormatter.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

namespace {

// Capacity in UChars for both the pattern and each formatted text; longer output makes ICU report
// an error, which leads to the fallbacks below.
constexpr int kBufferSize = 256;

UDateFormat* asFormat(void* format)
{
    return static_cast<UDateFormat*>(format);
}

// UChar and QChar are both 16-bit UTF-16 units, so the buffer is read as it is, with ICU's length
// rather than a terminator.
QString fromUChars(const UChar* text, int32_t length)
{
    return QString(reinterpret_cast<const QChar*>(text), length);
}

} // namespace

MediumDateFormatter::MediumDateFormatter(bool withShortTime)
    : MediumDateFormatter(windowLocale(), withShortTime)
{
}

MediumDateFormatter::MediumDateFormatter(const QLocale& locale, bool withShortTime)
    : m_locale(locale)
    , m_withTime(withShortTime)
{
    const QByteArray localeId = locale.name().toLatin1();
    // The formatter works in UTC on wall-clock times made by Qt's own local time conversion,
    // so that both agree on the time zone.
    static const UChar utc[] = {u'U', u'T', u'C'};
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format =
        udat_open(withShortTime ? UDAT_SHORT : UDAT_NONE, UDAT_MEDIUM, localeId.constData(), utc, 3, nullptr, 0, &status);
    if (U_FAILURE(status)) {
        if (format)
            udat_close(format);
        // Not expected with the ICU data every system has; the numeric form still says it.
        m_pattern = withShortTime ? QStringLiteral("dd.MM.yyyy, HH:mm") : QStringLiteral("dd.MM.yyyy");
        return;
    }
    m_format = format;
    UChar pattern[kBufferSize];
    status = U_ZERO_ERROR;
    const int32_t length = udat_toPattern(format, false, pattern, kBufferSize, &status);
    // The locale name is prefixed so that formatters for different locales never share a pattern
    // string, even when ICU's patterns match.
    m_pattern = locale.name() + QLatin1Char(' ') + (U_SUCCESS(status) ? fromUChars(pattern, length) : QString());
}

MediumDateFormatter::~MediumDateFormatter()
{
    if (m_format)
        udat_close(asFormat(m_format));
}

QLocale MediumDateFormatter::windowLocale()
{
    switch (AppPreferences::appLanguage()) {
    case AppPreferences::AppLanguage::German:
        return QLocale(QLocale::German);
    case AppPreferences::AppLanguage::English:
        return QLocale(QLocale::English);
    case AppPreferences::AppLanguage::System:
        break;
    }
    const QLocale current;
    // The C locale has no date conventions of its own, so the interface language decides then.
    if (current.language() != QLocale::C)
        return current;
    return L10n::activeLanguage() == L10n::Language::English ? QLocale(QLocale::English) : QLocale(QLocale::German);
}

QString MediumDateFormatter::string(const QDateTime& dateTime) const
{
    const QDateTime local = dateTime.toLocalTime();
    // The lock covers the ICU call too, because every caller shares the one m_format handle.
    std::lock_guard lock(m_mutex);
    if (m_withTime)
        return format(local);
    const QDate day = local.date();
    auto it = m_days.constFind(day);
    if (it == m_days.constEnd()) {
        // Past 50,000 days the cache is emptied at once to bound memory; entries are remade on
        // demand.
        if (m_days.size() > 50000)
            m_days.clear();
        it = m_days.insert(day, format(local));
    }
    return *it;
}

QString MediumDateFormatter::format(const QDateTime& localTime) const
{
    if (!m_format)
        return m_locale.toString(localTime, m_pattern);
    // The wall-clock time, taken as UTC.
    const QDateTime wallClock(localTime.date(), localTime.time(), Qt::UTC);
    UChar text[kBufferSize];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        udat_format(asFormat(m_format), UDate(wallClock.toMSecsSinceEpoch()), text, kBufferSize, nullptr, &status);
    if (U_FAILURE(status))
        return m_locale.toString(localTime, QLocale::ShortFormat);
    return fromUChars(text, length);
}
