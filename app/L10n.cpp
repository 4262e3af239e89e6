/*
 * Turns German key texts into the active language and fills printf-style placeholders. The active
 * language comes from the stored setting at each call; for System, the start-up choice made from
 * the preferred language list is used. English texts come from every "_en.qm" translator in the
 * resource folder, loaded once on first use and asked in name order. A static initialiser hands
 * the platform layer a lookup that goes through localized().
 */
#include "app/L10n.h"

#include "app/AppPreferences.h"
#include "platform/PlatformText.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QLocale>
#include <QMutex>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct EnglishTables {
    std::vector<std::unique_ptr<QTranslator>> translators;

    EnglishTables()
    {
        const QDir dir(QStringLiteral(":/i18n"));
        // Files are taken in name order, so which table answers a key shared by two is fixed.
        // Files that fail to load are skipped.
        for (const QString& name : dir.entryList({QStringLiteral("*_en.qm")}, QDir::Files, QDir::Name)) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(dir.filePath(name)))
                translators.push_back(std::move(translator));
        }
    }

    // count: the number a counted text shows (the table's entry has a form per number), or -1.
    QString lookup(const QString& key, int count = -1) const
    {
        const QByteArray utf8 = key.toUtf8();
        for (const auto& t : translators) {
            // An entry with one form only answers the lookup without a count.
            QString s = t->translate("L10n", utf8.constData(), nullptr, count);
            if (s.isEmpty() && count >= 0)
                s = t->translate("L10n", utf8.constData());
            if (!s.isEmpty())
                return s;
        }
        // When no table has the key, the German key shows.
        return key;
    }
};

const EnglishTables& englishTables()
{
    static const EnglishTables tables;
    return tables;
}

// -1 means no choice has been made yet; otherwise it holds the int of a Language. It is atomic so
// that reads from any thread see a whole value.
std::atomic<int> startupLanguage{-1};

QString lookUpPlatformText(const QString& germanKey)
{
    return L10n::localized(germanKey);
}

// The platform layer's own reasons (file errors, the JSON readers) follow the window texts'
// language in every program that has them.
const bool platformTextsFollowTheInterface = [] {
    PlatformText::setLookup(&lookUpPlatformText);
    return true;
}();

} // namespace

namespace L10n {

Language languageForPreferredList(const QStringList& preferredLanguages)
{
    for (const QString& entry : preferredLanguages) {
        // Only the primary subtag counts. Example: ["fr-FR", "en_GB", "de"] gives "fr", then "en",
        // so the result is English.
        const QString lang = entry.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (lang == u"en")
            return Language::English;
        if (lang == u"de")
            return Language::German;
    }
    // A list with neither German nor English, or an empty list, gives German.
    return Language::German;
}

void chooseStartupLanguage()
{
    const std::optional<QStringList> stored = UserDefaults::stringList(QStringLiteral("AppleLanguages"));
    // A stored list overrides the system's languages even when it is empty.
    const QStringList list = stored ? *stored : QLocale::system().uiLanguages();
    startupLanguage.store(static_cast<int>(languageForPreferredList(list)));
}

Language startupSystemLanguage()
{
    // The choice is made on first need if the program has not yet called chooseStartupLanguage().
    if (startupLanguage.load() < 0)
        chooseStartupLanguage();
    return static_cast<Language>(startupLanguage.load());
}

Language activeLanguage()
{
    switch (AppPreferences::appLanguage()) {
    case AppPreferences::AppLanguage::German:
        return Language::German;
    case AppPreferences::AppLanguage::English:
        return Language::English;
    case AppPreferences::AppLanguage::System:
        break;
    }
    return startupSystemLanguage();
}

QLocale locale()
{
    // The System case follows QLocale::system(), not startupSystemLanguage().
    switch (AppPreferences::appLanguage()) {
    case AppPreferences::AppLanguage::German:
        return QLocale(QStringLiteral("de"));
    case AppPreferences::AppLanguage::English:
        return QLocale(QStringLiteral("en"));
    case AppPreferences::AppLanguage::System:
        break;
    }
    return QLocale::system();
}

LanguageNotifier& languageNotifier()
{
    static LanguageNotifier notifier;
    return notifier;
}

void announceLanguageChange()
{
    emit languageNotifier().languageChanged();
}

QString localized(const QString& germanKey)
{
    if (activeLanguage() == Language::English)
        return englishTables().lookup(germanKey);
    return germanKey;
}

QString localizedCount(const QString& germanKey, qint64 count)
{
    // The count is clamped into int's range for QTranslator: a negative count becomes 0. The
    // plural form is chosen from the clamped value.
    if (activeLanguage() == Language::English)
        return englishTables().lookup(germanKey, int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())));
    return germanKey;
}

// Example: "%2$@ von %1$@" with ("A", "B") gives "B von A". "%5d" is kept as "%5d", because digits
// without "$" are not read as a width. An unknown conversion such as "%x" is copied and uses no
// argument.
QString formatWithArguments(const QString& formatText, const QVariantList& arguments)
{
    QString out;
    out.reserve(formatText.size() + 16);
    qsizetype nextArgument = 0;
    const qsizetype n = formatText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = formatText[i];
        // A '%' that is the last character is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        qsizetype j = i + 1;
        if (formatText[j] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i = j;
            continue;
        }
        // Optional position "N$".
        qsizetype position = -1;
        {
            qsizetype k = j;
            int value = 0;
            while (k < n && formatText[k].isDigit()) {
                value = value * 10 + formatText[k].digitValue();
                ++k;
            }
            // Digits not followed by '$' leave j where it was, so they are later met as the
            // conversion character.
            if (k > j && k < n && formatText[k] == QLatin1Char('$')) {
                // Positions are 1-based in the text and 0-based here, so "%1$@" reads
                // arguments[0]. A positional conversion does not advance nextArgument.
                position = value - 1;
                j = k + 1;
            }
        }
        // Optional precision ".N".
        int precision = -1;
        if (j < n && formatText[j] == QLatin1Char('.')) {
            qsizetype k = j + 1;
            int value = 0;
            while (k < n && formatText[k].isDigit()) {
                value = value * 10 + formatText[k].digitValue();
                ++k;
            }
            // A bare "." gives precision 0.
            precision = value;
            j = k;
        }
        // Length modifiers.
        while (j < n
               && (formatText[j] == QLatin1Char('l') || formatText[j] == QLatin1Char('h') || formatText[j] == QLatin1Char('q')
                   || formatText[j] == QLatin1Char('z')))
            ++j;
        // If the text ends inside a specifier, the rest is copied unchanged.
        if (j >= n) {
            out.append(formatText.mid(i));
            break;
        }
        const QChar conversion = formatText[j];
        const qsizetype index = position >= 0 ? position : nextArgument++;
        // A missing argument is an empty QVariant, which gives "" for %@ and 0 for numbers.
        const QVariant argument = index < arguments.size() ? arguments[index] : QVariant();
        switch (conversion.unicode()) {
        case '@':
            out.append(argument.toString());
            break;
        case 'd':
        case 'i':
            out.append(QString::number(argument.toLongLong()));
            break;
        case 'u':
            out.append(QString::number(argument.toULongLong()));
            break;
        case 'f': {
            // Uses the system locale rather than locale(), with grouping off. Example: 1234.5 with
            // "%.1f" gives "1234.5" or "1234,5".
            QLocale locale = QLocale::system();
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            out.append(locale.toString(argument.toDouble(), 'f', precision < 0 ? 6 : precision));
            break;
        }
        default:
            // Not a conversion we know: keep the text as it stands.
            out.append(formatText.mid(i, j - i + 1));
            // Gives back the index taken above, so the next sequential conversion receives this
            // argument.
            if (position < 0)
                --nextArgument;
            break;
        }
        i = j;
    }
    return out;
}

} // namespace L10n
