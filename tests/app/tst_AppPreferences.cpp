/*
 * Tests the AppPreferences functions against the settings store, read and written directly through
 * UserDefaults. Before every test, init() removes each key the tests touch and forgets every
 * remembered folder, so each test starts from absent keys whatever ran before it. The tests cover
 * the fallbacks for missing or mistyped values, the raw strings written for the language and the
 * rhyme provider, how category lists are normalised and renamed, and how folder bookmarks resolve,
 * are reset and are dropped once their folder is gone.
 */
#include "app/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace AppPreferences;

class AppPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fallbacksWithoutKeys();
    void storedValues();
    void wrongTypesGiveFallbacks();
    void languageSwitchWritesPreferredList();
    void normalizedCategories_data();
    void normalizedCategories();
    void renameCategory_data();
    void renameCategory();
    void storedCategoryList();
    void rememberedFolders();

private:
    QTemporaryDir m_folders;
};

// QtTest runs init() before each test function, so no test sees values left behind by another.
void AppPreferencesTest::init()
{
    for (const char* key : {"appLanguage", "AppleLanguages", "searchTitleOnly", "automaticDailyBackupEnabled",
                            "defaultRhymeProvider", "editorFontName", "poemFooterAuthor", "poemFooterPlace", "poemCategories"})
        UserDefaults::remove(key);
    for (FolderKind kind : allFolderKinds())
        resetFolder(kind);
}

// With every key absent, each getter must return its built-in default rather than an empty or zero
// value.
void AppPreferencesTest::fallbacksWithoutKeys()
{
    QCOMPARE(appLanguage(), AppLanguage::System);
    QVERIFY(searchTitleOnly());
    QVERIFY(automaticDailyBackupEnabled());
    QCOMPARE(defaultRhymeProvider(), RhymeProvider::reimsuche);
    QCOMPARE(editorFontName(), QStringLiteral("Roboto"));
    QCOMPARE(poemFooterAuthor(), QString());
    QCOMPARE(poemFooterPlace(), QString());
}

void AppPreferencesTest::storedValues()
{
    UserDefaults::setValue("searchTitleOnly", false);
    QVERIFY(!searchTitleOnly());
    UserDefaults::setValue("automaticDailyBackupEnabled", false);
    QVERIFY(!automaticDailyBackupEnabled());
    // Setting the provider stores its display spelling, and reading that spelling back gives the
    // same enum value.
    setDefaultRhymeProvider(RhymeProvider::reimOMat);
    QCOMPARE(UserDefaults::string("defaultRhymeProvider"), QStringLiteral("Reim-o-mat"));
    QCOMPARE(defaultRhymeProvider(), RhymeProvider::reimOMat);
    // A family name that is stored but unknown reads back as the default font, not as the stored
    // text.
    UserDefaults::setValue("editorFontName", "No Such Font Family 4711");
    QCOMPARE(editorFontName(), QStringLiteral("Roboto"));
    UserDefaults::setValue("poemFooterAuthor", "Anna Dichterin");
    QCOMPARE(poemFooterAuthor(), QStringLiteral("Anna Dichterin"));
    // A capitalised raw value is no raw value.
    UserDefaults::setValue("appLanguage", "German");
    QCOMPARE(appLanguage(), AppLanguage::System);
    // Only the exact lowercase raw value is accepted as a language.
    UserDefaults::setValue("appLanguage", "english");
    QCOMPARE(appLanguage(), AppLanguage::English);
}

// Each value is stored with the wrong type or an unknown string (a list for a bool, a word for a
// bool, an unknown provider, a list for the language, a number for a bookmark), and each read must
// give the fallback instead.
void AppPreferencesTest::wrongTypesGiveFallbacks()
{
    UserDefaults::setValue("searchTitleOnly", QStringList{"a", "b"});
    QVERIFY(searchTitleOnly());
    UserDefaults::setValue("automaticDailyBackupEnabled", "vielleicht");
    QVERIFY(automaticDailyBackupEnabled());
    UserDefaults::setValue("defaultRhymeProvider", "Unbekannt");
    QCOMPARE(defaultRhymeProvider(), RhymeProvider::reimsuche);
    UserDefaults::setValue("appLanguage", QStringList{"english", "german"});
    QCOMPARE(appLanguage(), AppLanguage::System);
    UserDefaults::setValue("backupFolderBookmark", 42);
    QCOMPARE(resolvedFolder(FolderKind::backup), std::nullopt);
}

void AppPreferencesTest::languageSwitchWritesPreferredList()
{
    setAppLanguage(AppLanguage::English);
    QCOMPARE(UserDefaults::string("appLanguage"), QStringLiteral("english"));
    QCOMPARE(UserDefaults::stringList("AppleLanguages"), QStringList{"en"});
    setAppLanguage(AppLanguage::German);
    QCOMPARE(UserDefaults::stringList("AppleLanguages"), QStringList{"de"});
    // Choosing System removes the preferred-language list entirely, so the system's own order
    // applies again.
    setAppLanguage(AppLanguage::System);
    QVERIFY(!UserDefaults::contains("AppleLanguages"));
    QCOMPARE(appLanguage(), AppLanguage::System);
}

void AppPreferencesTest::normalizedCategories_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    // Worked example: "  Liebe " is trimmed, "liebe" and "Lïebe" count as the same name and are
    // dropped, the first spelling is kept, the empty entry goes, and the rest is sorted.
    QTest::newRow("trim, case and diacritics")
        << QStringList{"  Liebe ", "liebe", "", "Natur", "Lïebe"} << QStringList{"Liebe", "Natur"};
    // Digit runs compare by numeric value, so 2 comes before 10.
    QTest::newRow("numbers by value") << QStringList{"Gedicht 10", "Gedicht 2"} << QStringList{"Gedicht 2", "Gedicht 10"};
    QTest::newRow("case-insensitive order") << QStringList{"natur", "Abschied", "humor"}
                                            << QStringList{"Abschied", "humor", "natur"};
    // Two spellings, one with ß and one with ss, are treated as the same name, and the first one
    // given is kept.
    QTest::newRow("sharp s equals ss") << QStringList{"Straße", "STRASSE", "strasse"} << QStringList{"Straße"};
    QTest::newRow("line breaks and blanks only") << QStringList{"\n", " \t "} << QStringList{};
}

void AppPreferencesTest::normalizedCategories()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    QCOMPARE(AppPreferences::normalizedCategories(input), expected);
}

void AppPreferencesTest::renameCategory_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("after");
    // The new name matches the stored "Natur", so both categories merge into that existing
    // spelling.
    QTest::newRow("merge into existing form") << QStringList{"Liebe", "Natur"} << "Liebe"
                                              << "natur" << true << QStringList{"Natur"};
    QTest::newRow("sharp s matches ss") << QStringList{"Strasse", "Natur"} << "Straße"
                                        << "Gassen" << true << QStringList{"Gassen", "Natur"};
    QTest::newRow("case change replaces") << QStringList{"liebe"} << "liebe"
                                          << "Liebe" << true << QStringList{"Liebe"};
    // An old name that is not stored still succeeds: the new name is added and the list is sorted.
    QTest::newRow("unknown old name adds") << QStringList{"Natur"} << "Humor"
                                           << "Glaube" << true << QStringList{"Glaube", "Natur"};
    // A blank name makes the rename return false and leaves the stored list exactly as it was, not
    // even normalised.
    QTest::newRow("blank old name changes nothing") << QStringList{" Natur", "natur"} << "   "
                                                    << "Liebe" << false << QStringList{" Natur", "natur"};
    QTest::newRow("blank new name changes nothing") << QStringList{"Natur"} << "Natur"
                                                    << "\n"
                                                    << false << QStringList{"Natur"};
}

void AppPreferencesTest::renameCategory()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, result);
    QFETCH(QStringList, after);
    // The raw list is written directly, so the rename has to cope with values that were never
    // normalised.
    UserDefaults::setValue("poemCategories", stored);
    QCOMPARE(renamePoemCategory(from, to), result);
    QCOMPARE(UserDefaults::stringList("poemCategories").value_or(QStringList()), after);
}

void AppPreferencesTest::storedCategoryList()
{
    // Absent, or of another type: the empty list, and writing it writes nothing.
    QCOMPARE(poemCategories(), QStringList());
    setPoemCategories({" ", ""});
    QVERIFY(!UserDefaults::contains("poemCategories"));
    UserDefaults::setValue("poemCategories", 42);
    QCOMPARE(poemCategories(), QStringList());

    // Read and written normalised.
    UserDefaults::setValue("poemCategories", QStringList{" liebe", "Liebe", "", "Abend"});
    // The stored list is normalised on reading: " liebe" is trimmed and kept as the first
    // spelling, and "Liebe" is dropped as a duplicate.
    QCOMPARE(poemCategories(), (QStringList{"Abend", "liebe"}));
    setPoemCategories({"Natur", " natur ", "Abend"});
    QCOMPARE(UserDefaults::stringList("poemCategories"), (QStringList{"Abend", "Natur"}));
    // The same list again writes nothing: even a full disk cannot fail it.
    {
        const FileSizeLimit full(16);
        const UserDefaults::WriteCheck check;
        setPoemCategories({"Abend", "Natur"});
        QVERIFY(!check.failed());
    }
    // The old name is matched regardless of case; the result comes back sorted.
    QVERIFY(renamePoemCategory("natur", "Wiese"));
    QCOMPARE(poemCategories(), (QStringList{"Abend", "Wiese"}));
}

void AppPreferencesTest::rememberedFolders()
{
    QVERIFY(m_folders.isValid());
    const QString folder = m_folders.filePath("Sicherungen März");
    QVERIFY(QDir().mkpath(folder));
    // The same folder is saved for two kinds, so resetting one must leave the other's key in
    // place.
    saveFolder(folder, FolderKind::csv);
    saveFolder(folder, FolderKind::backup);
    QCOMPARE(resolvedFolder(FolderKind::csv), QFileInfo(folder).canonicalFilePath());

    resetFolder(FolderKind::csv);
    QCOMPARE(resolvedFolder(FolderKind::csv), std::nullopt);
    QVERIFY(UserDefaults::contains("backupFolderBookmark"));

    // A folder that is gone is forgotten.
    QVERIFY(QDir(folder).removeRecursively());
    // Resolving a folder that no longer exists returns nothing and also removes its key.
    QCOMPARE(resolvedFolder(FolderKind::backup), std::nullopt);
    QVERIFY(!UserDefaults::contains("backupFolderBookmark"));

    // A folder that cannot be bookmarked removes the key.
    saveFolder(m_folders.filePath("fehlt"), FolderKind::exportFolder);
    QVERIFY(!UserDefaults::contains("exportFolderBookmark"));
}

// QTEST_MAIN provides main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(AppPreferencesTest)
#include "tst_AppPreferences.moc"
