/*
 * Tests a formatter that turns a QDateTime into medium-length date text, with or without the clock
 * time, either for a given locale or for a locale taken from the app's language setting. formats
 * checks four locales in both forms and calls string twice on the same formatter.
 * followsTheLanguageSetting changes the default locale and the app language, builds a formatter
 * with no arguments, then puts both settings back before comparing.
 */
#include "library/MediumDateFormatter.h"

#include "app/AppPreferences.h"

#include <QtTest>

class MediumDateFormatterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void followsTheLanguageSetting_data();
    void followsTheLanguageSetting();
};

void MediumDateFormatterTest::initTestCase()
{
    // With TZ set to Berlin, the 15:05 UTC moment becomes 16:05 local time in December (UTC+1),
    // which is the time every row expects.
    qputenv("TZ", "Europe/Berlin");
}

void MediumDateFormatterTest::formats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("text");
    // 14 December 2026, 16:05 in Berlin.
    QTest::newRow("de_DE") << "de_DE" << false << "14.12.2026";
    QTest::newRow("en_US") << "en_US" << false << "Dec 14, 2026";
    QTest::newRow("en_GB") << "en_GB" << false << "14 Dec 2026";
    QTest::newRow("fr_FR") << "fr_FR" << false << "14 déc. 2026";
    QTest::newRow("de_DE with time") << "de_DE" << true << "14.12.2026, 16:05";
    // The text before PM is U+202F, a narrow no-break space, so a plain space would not match.
    QTest::newRow("en_US with time") << "en_US" << true << "Dec 14, 2026, 4:05\u202FPM";
    QTest::newRow("en_GB with time") << "en_GB" << true << "14 Dec 2026, 16:05";
    QTest::newRow("fr_FR with time") << "fr_FR" << true << "14 déc. 2026, 16:05";
}

void MediumDateFormatterTest::formats()
{
    QFETCH(QString, locale);
    QFETCH(bool, withTime);
    QFETCH(QString, text);
    const MediumDateFormatter formatter{QLocale(locale), withTime};
    const QDateTime moment(QDate(2026, 12, 14), QTime(15, 5), Qt::UTC);
    QCOMPARE(formatter.string(moment), text);
    // The same day again comes from the formatter's memory and must not differ.
    QCOMPARE(formatter.string(moment), text);
}

void MediumDateFormatterTest::followsTheLanguageSetting_data()
{
    QTest::addColumn<AppPreferences::AppLanguage>("language");
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<QString>("text");
    // German wins over the en_GB system locale, and English gives US-style text over de_DE.
    QTest::newRow("german") << AppPreferences::AppLanguage::German << "en_GB"
                            << "14.12.2026";
    QTest::newRow("english") << AppPreferences::AppLanguage::English << "de_DE"
                             << "Dec 14, 2026";
    QTest::newRow("system en_GB") << AppPreferences::AppLanguage::System << "en_GB"
                                  << "14 Dec 2026";
    QTest::newRow("system fr_FR") << AppPreferences::AppLanguage::System << "fr_FR"
                                  << "14 déc. 2026";
}

void MediumDateFormatterTest::followsTheLanguageSetting()
{
    QFETCH(AppPreferences::AppLanguage, language);
    QFETCH(QString, systemLocale);
    QFETCH(QString, text);
    // Keeps the current default locale so that it can be restored at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(systemLocale));
    AppPreferences::setAppLanguage(language);
    const MediumDateFormatter formatter;
    // Noon UTC is 13:00 in Berlin, so the date stays 14 December in either zone.
    const QString shown = formatter.string(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
    // Both settings are restored before QCOMPARE, because a failing QCOMPARE returns at once and
    // would leave the changed global state for the next rows.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::System);
    QLocale::setDefault(previous);
    QCOMPARE(shown, text);
}

QTEST_GUILESS_MAIN(MediumDateFormatterTest)
#include "tst_MediumDateFormatter.moc"
