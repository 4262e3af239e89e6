/*
 * Checks the app's localization layer and a few value tables that sit beside it. Most tests switch
 * the global interface language through AppPreferences, so the same call is compared in German and
 * in English. That setting is shared state between test functions, and the last test sets it back
 * to German. The startup language comes from the "AppleLanguages" list only when
 * chooseStartupLanguage runs. Platform errors are produced by real calls (file writes, JSON
 * readers) and caught as quill::Error, so their descriptions are worded in the language active
 * when they are raised. The format, theme and rhyme-address tests are pure functions of their
 * inputs.
 */
#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/RhymeProvider.h"
#include "platform/AtomicFile.h"
#include "platform/CocoaError.h"
#include "platform/FileErrorText.h"
#include "platform/JsonPullReader.h"
#include "platform/JsonReader.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

class L10nTest : public QObject {
    Q_OBJECT
private slots:
    void lookupFollowsTheSetting();
    void countsSpeakEnglishSingulars_data();
    void countsSpeakEnglishSingulars();
    void platformReasonsFollowTheSetting_data();
    void platformReasonsFollowTheSetting();
    void systemLanguageFromPreferredList_data();
    void systemLanguageFromPreferredList();
    void format_data();
    void format();
    void decimalSeparatorFollowsSystemLocale();
    void translucentColoursDeriveFromAccent();
    void rhymeAddresses_data();
    void rhymeAddresses();
    void rhymeRawValues();
};

void L10nTest::lookupFollowsTheSetting()
{
    // Keys are the German texts themselves, and English is looked up from them.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    QCOMPARE(L10n::localized("Gedichte"), QStringLiteral("Poems"));
    // A key the English table lacks shows in German.
    QCOMPARE(L10n::localized("Ein Text ohne Übersetzung"), QStringLiteral("Ein Text ohne Übersetzung"));
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QCOMPARE(L10n::localized("Gedichte"), QStringLiteral("Gedichte"));

    // "system" follows the list chosen at start.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::System);
    // "fr-FR" is skipped because only English and German count, and "en-GB" comes before "de-DE",
    // so English wins.
    UserDefaults::setValue("AppleLanguages", QStringList{"fr-FR", "en-GB", "de-DE"});
    L10n::chooseStartupLanguage();
    QCOMPARE(L10n::localized("Gedichte"), QStringLiteral("Poems"));
    UserDefaults::setValue("AppleLanguages", QStringList{"de"});
    // The new list is read only by the next chooseStartupLanguage call.
    QCOMPARE(L10n::localized("Gedichte"), QStringLiteral("Poems")); // unchanged until the next start
    L10n::chooseStartupLanguage();
    QCOMPARE(L10n::localized("Gedichte"), QStringLiteral("Gedichte"));
    // Removed so later tests do not inherit the preferred-language list.
    UserDefaults::remove("AppleLanguages");
}

void L10nTest::countsSpeakEnglishSingulars_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("englishOne");
    QTest::newRow("poems") << "%d Gedichte"
                           << "%d poems"
                           << "%d poem";
    QTest::newRow("entries") << "%d Einträge"
                             << "%d entries"
                             << "%d entry";
    QTest::newRow("sections") << "%d Bereiche"
                              << "%d sections"
                              << "%d section";
    QTest::newRow("trash") << "%d gelöschte Gedichte"
                           << "%d deleted poems"
                           << "%d deleted poem";
    QTest::newRow("empty trash") << "%d gelöschte Gedichte werden dauerhaft entfernt."
                                 << "%d deleted poems will be removed permanently."
                                 << "%d deleted poem will be removed permanently.";
    QTest::newRow("files checked") << "%d Dateien geprüft"
                                   << "%d files checked"
                                   << "%d file checked";
    QTest::newRow("undo") << "Letzter Import rückgängig gemacht: %d Gedichte wiederhergestellt."
                          << "Last import undone: %d poems restored."
                          << "Last import undone: %d poem restored.";
    // In the English expectations the file name "a.json" is already written in, so filling them
    // replaces only %d. In the German key, %@ is filled with the file name.
    QTest::newRow("backup") << "Sicherung erstellt: %d Gedichte gespeichert. Datei: %@"
                            << "Backup created: %d poems saved. File: a.json"
                            << "Backup created: %d poem saved. File: a.json";
    QTest::newRow("reader package") << "Reader-Paket erstellt: %d Gedichte gespeichert. Datei: %@"
                                    << "Reader package created: %d poems saved. File: a.json"
                                    << "Reader package created: %d poem saved. File: a.json";
    QTest::newRow("daily backup") << "Automatische Tagessicherung erstellt: %d Gedichte gespeichert. Datei: %@"
                                  << "Automatic daily backup created: %d poems saved. File: a.json"
                                  << "Automatic daily backup created: %d poem saved. File: a.json";
    // A key with one English form answers every count with it.
    QTest::newRow("one form") << "%d gelöscht"
                              << "%d deleted"
                              << "%d deleted";
}

// English has a singular for one; German keeps its one form for every count, as given.
void L10nTest::countsSpeakEnglishSingulars()
{
    QFETCH(QString, key);
    QFETCH(QString, english);
    QFETCH(QString, englishOne);
    const QString file = QStringLiteral("a.json");
    // Keys with a %@ placeholder go to the overload that also takes the file name.
    const auto shown = [&](qint64 count) {
        return key.contains(QLatin1String("%@")) ? L10n::localizedCountFormat(key, count, file)
                                                 : L10n::localizedCountFormat(key, count);
    };
    const auto filled = [&](const QString& text, qint64 count) {
        // Builds the expected text by plain substitution. For example, "%d poems" with 21 gives
        // "21 poems".
        return QString(text).replace(QLatin1String("%d"), QString::number(count)).replace(QLatin1String("%@"), file);
    };
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    QCOMPARE(shown(1), filled(englishOne, 1));
    // 0 takes the plural in English. 21 shows that the singular is chosen only for exactly 1, not
    // by last digit. 100000 shows digits with no grouping separator.
    for (const qint64 count : {0, 2, 21, 100000})
        QCOMPARE(shown(count), filled(english, count));
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    // German expects the key itself with the count filled in, even for 1.
    for (const qint64 count : {0, 1, 2})
        QCOMPARE(shown(count), filled(key, count));
}

void L10nTest::systemLanguageFromPreferredList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("english");
    // An empty list or a list with neither language does not give English.
    QTest::newRow("empty") << QStringList{} << false;
    QTest::newRow("english first") << QStringList{"en-US", "de-DE"} << true;
    // The underscore form "de_AT" counts as German, and it decides because it comes first.
    QTest::newRow("german first") << QStringList{"de_AT", "en"} << false;
    // Entries in other languages are passed over until the first English or German one.
    QTest::newRow("others skipped") << QStringList{"fr", "it", "en"} << true;
    QTest::newRow("neither") << QStringList{"fr", "ja"} << false;
}

void L10nTest::systemLanguageFromPreferredList()
{
    QFETCH(QStringList, list);
    QFETCH(bool, english);
    QCOMPARE(L10n::languageForPreferredList(list) == L10n::Language::English, english);
}

void L10nTest::format_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    // Placeholders follow printf and Cocoa style: %@ takes a string, and %d and %ld take integers.
    QTest::newRow("text") << "%@ Kopie" << QVariantList{"Herbst"} << "Herbst Kopie";
    QTest::newRow("integer plain digits") << "%d Gedichte" << QVariantList{12345} << "12345 Gedichte";
    QTest::newRow("long") << "%ld von %ld" << QVariantList{3, 4} << "3 von 4";
    QTest::newRow("percent") << "%d %%" << QVariantList{50} << "50 %";
    // "%2$@" picks the second argument, so the output swaps the two values.
    QTest::newRow("positional") << "%2$@ – %1$@" << QVariantList{"a", "b"} << "b – a";
    // An unknown conversion stays as written and uses no argument, so "y" still goes to %@.
    QTest::newRow("unknown conversion kept") << "%x und %@" << QVariantList{"y"} << "%x und y";
    // A lone percent sign at the end is copied through.
    QTest::newRow("trailing percent") << "100%" << QVariantList{} << "100%";
}

void L10nTest::format()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(L10n::formatWithArguments(format, args), expected);
}

void L10nTest::decimalSeparatorFollowsSystemLocale()
{
    // Built from the system locale, so the check holds whether that locale uses a point or a
    // comma.
    const QString expected = QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("50 s");
    QCOMPARE(L10n::format("%.2f s", 1.5), expected);
}

void L10nTest::translucentColoursDeriveFromAccent()
{
    QCOMPARE(AppTheme::accent(), QColor(179, 144, 67));
    QCOMPARE(AppTheme::border().rgb(), AppTheme::accent().rgb());
    QCOMPARE(AppTheme::brandLine().rgb(), AppTheme::accent().rgb());
    // Alpha is kept in 8 bits: 0.22 × 255 = 56.1, stored as 56, and 56/255 ≈ 0.2196. The tolerance
    // of 0.005 absorbs that rounding.
    QVERIFY(qAbs(AppTheme::border().alphaF() - 0.22) < 0.005);
    QVERIFY(qAbs(AppTheme::brandLine().alphaF() - 0.78) < 0.005);
}

void L10nTest::rhymeAddresses_data()
{
    // Kept as int and cast back in the test, so the column needs no metatype for the enum.
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("address");
    // "ü" is percent-encoded as its two UTF-8 bytes in the path.
    QTest::newRow("path") << int(RhymeProvider::reimsuche) << "über"
                          << "https://www.reimsuche.de/reime/%C3%BCber";
    QTest::newRow("html page") << int(RhymeProvider::wasReimtSichAuf) << "herz"
                               << "https://www.was-reimt-sich-auf.de/herz.html";
    QTest::newRow("query") << int(RhymeProvider::reimOMat) << "über"
                           << "https://www.reimomat.de/reimApp.php?reimwort=%C3%BCber";
    // Reserved characters in the word are encoded inside the query value, so "&" and "=" cannot
    // start a new parameter.
    QTest::newRow("reserved characters encoded") << int(RhymeProvider::reimOMat) << "a&b=c/d?"
                                                 << "https://www.reimomat.de/reimApp.php?reimwort=a%26b%3Dc%2Fd%3F";
}

void L10nTest::rhymeAddresses()
{
    QFETCH(int, provider);
    QFETCH(QString, word);
    QFETCH(QString, address);
    const auto url = RhymeProviders::url(static_cast<RhymeProvider>(provider), word);
    QVERIFY(url);
    // FullyEncoded is used so the comparison sees the percent escapes rather than decoded
    // characters.
    QCOMPARE(url->toString(QUrl::FullyEncoded), address);
}

void L10nTest::rhymeRawValues()
{
    for (RhymeProvider p : RhymeProviders::allCases())
        QCOMPARE(RhymeProviders::fromRawValue(RhymeProviders::rawValue(p)), p);
    // The enumerator's name is not accepted as a raw value.
    QCOMPARE(RhymeProviders::fromRawValue("reimsuche"), std::nullopt);
    QCOMPARE(RhymeProviders::allCases().first(), RhymeProvider::reimsuche);
}

void L10nTest::platformReasonsFollowTheSetting_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("disk full") << "full"
                               << "Auf dem Datenträger ist nicht genug Platz."
                               << "There is not enough space on the disk.";
    QTest::newRow("write into a missing folder")
        << "missing folder"
        << "Die Datei „%1“ konnte nicht geschrieben werden: Die Datei oder der Ordner existiert nicht."
        << "The file “%1” could not be written: The file or folder doesn’t exist.";
    QTest::newRow("JSON syntax") << "syntax"
                                 << "Ungültiges JSON: „:“ erwartet (Zeile 1, Spalte 6)."
                                 << "Invalid JSON: “:” expected (line 1, column 6).";
    QTest::newRow("JSON value") << "value"
                                << "Der Importbericht konnte nicht gelesen werden: Der Schlüssel „items“ fehlt."
                                << "The import report could not be read: The key “items” is missing.";
    QTest::newRow("unreadable document") << "corrupt"
                                         << "Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat."
                                         << "The file couldn’t be opened because it isn’t in the correct format.";
}

// The reasons that the platform layer words itself appear in the interface's language.
void L10nTest::platformReasonsFollowTheSetting()
{
    QFETCH(QString, situation);
    QFETCH(QString, german);
    QFETCH(QString, english);
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("fehlt/gedicht.pdf"));
    // The situation is set up inside the lambda and run on each call, so each message is worded in
    // the language set just before the call.
    const auto reason = [&]() -> QString {
        try {
            if (situation == u"full")
                return FileErrorText::describe(ENOSPC);
            if (situation == u"missing folder")
                AtomicFile::write(missing, QByteArray("%PDF"));
            if (situation == u"syntax") {
                JsonPullReader reader(QByteArrayView("{\"a\" 1}"));
                reader.beginObject();
                reader.nextMember();
            }
            if (situation == u"value") {
                // The reader's context name is localized at this point, so the missing-key message
                // names the report in the active language.
                const JsonReader reader(L10n::localized(QStringLiteral("Der Importbericht")));
                reader.required(reader.object(reader.parse("{}"), QStringLiteral("root")), QStringLiteral("items"));
            }
            if (situation == u"corrupt")
                throw CocoaError(CocoaError::Code::fileReadCorruptFile);
        } catch (const quill::Error& error) {
            return error.description();
        }
        // An empty result means nothing was thrown, and the comparison then fails and shows it.
        return QString();
    };
    for (const auto& [language, expected] :
         {std::pair{AppPreferences::AppLanguage::German, german}, std::pair{AppPreferences::AppLanguage::English, english}}) {
        AppPreferences::setAppLanguage(language);
        QCOMPARE(reason(), QString(expected).replace(QStringLiteral("%1"), missing));
    }
    // Leaves German set for the tests that run afterwards.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

QTEST_GUILESS_MAIN(L10nTest)
#include "tst_L10n.moc"
