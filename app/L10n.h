#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Window texts. The German text is the lookup key; the English table is compiled from the
// Qt Linguist files in resources/translations (context "L10n"). A key that a table lacks
// shows in German.
namespace L10n {

enum class Language { German, English };

// The text to show for a German key, in the language the settings ask for now.
QString localized(const QString& germanKey);

// The language window texts currently appear in (the setting, read at every call).
Language activeLanguage();

// The language the program chose at start for the "system" setting: English when the first
// German-or-English entry of the preferred language list is English, else German. The list
// is the stored "AppleLanguages" when present, else the system's UI languages.
Language startupSystemLanguage();
Language languageForPreferredList(const QStringList& preferredLanguages);

// The locale of the windows, from the stored "appLanguage": "german" gives "de", "english"
// gives "en", anything else the system's locale.
QLocale locale();

// Announces a change of the language setting. Every window that listens sets its texts anew
// (its retranslate()) and takes locale() at once; what the platform itself shows (Qt's standard dialogs) follows
// at the next start.
class LanguageNotifier : public QObject {
    Q_OBJECT
signals:
    void languageChanged();
};
LanguageNotifier& languageNotifier();
void announceLanguageChange();

// Chooses the start-up language anew (the program calls this once at start; tests may call
// it again after changing the preferred list).
void chooseStartupLanguage();

// The text to show for a German key that holds a count. German keys have one form for every
// count ("%d Gedichte"); the English table gives such a key a form per number ("%d poem",
// "%d poems"), and the one for count is chosen.
QString localizedCount(const QString& germanKey, qint64 count);

// Fills a format text in the manner of the printf-style format strings the window texts
// use: %@ (text), %d, %i, %ld, %lld, %u, %lu (whole numbers, plain digits), %.Nf and %f
// (decimals with the system locale's decimal separator), %N$@ / %N$d (positional), %%.
QString formatWithArguments(const QString& formatText, const QVariantList& arguments);

template <typename... Args>
QString format(const QString& formatText, Args&&... args)
{
    return formatWithArguments(formatText, QVariantList{QVariant::fromValue(std::forward<Args>(args))...});
}

// Looks the key up, then fills it.
template <typename... Args>
QString localizedFormat(const QString& germanKey, Args&&... args)
{
    return formatWithArguments(localized(germanKey), QVariantList{QVariant::fromValue(std::forward<Args>(args))...});
}

// Looks a key that holds a count up in the form for the count (localizedCount()), then fills
// it with the count first and the other arguments after it.
template <typename... Args>
QString localizedCountFormat(const QString& germanKey, qint64 count, Args&&... args)
{
    return formatWithArguments(localizedCount(germanKey, count),
                               QVariantList{QVariant::fromValue(count), QVariant::fromValue(std::forward<Args>(args))...});
}

} // namespace L10n
