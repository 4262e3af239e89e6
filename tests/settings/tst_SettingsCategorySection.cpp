// The settings window's category section on its own: what a change tells the window around it,
// and when a change made elsewhere shows.

#include "SettingsTestFixture.h"

#include "settings/SettingsCategorySection.h"
#include "support/FileSizeLimit.h"
#include "support/KeyboardInput.h"
#include "support/TestFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Tests the section on its own, built on the fixture's context, with spies on the two signals it
// sends to the window around it.
class SettingsCategorySectionTest : public QObject {
    Q_OBJECT

private slots:
    void tellsTheWindowWhatAChangeDid_data();
    void tellsTheWindowWhatAChangeDid();
    void showsAnotherWindowsChangeAtItsNextChange();
};

void SettingsCategorySectionTest::tellsTheWindowWhatAChangeDid_data()
{
    QTest::addColumn<QString>("change"); // add, rename or remove
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("fullDisk");
    // The expected argument of settingsWritten, which says whether the settings file took the
    // change.
    QTest::addColumn<bool>("kept");
    // How many times poemsSaved is expected to be sent.
    QTest::addColumn<int>("poemsSaved");
    QTest::addColumn<QStringList>("list"); // as the program holds it
    QTest::newRow("add") << "add"
                         << "Herbst" << false << true << 0 << QStringList{"Herbst", "Liebe", "Natur"};
    QTest::newRow("add on a full disk") << "add"
                                        << "Herbst" << true << false << 0 << QStringList{"Herbst", "Liebe", "Natur"};
    QTest::newRow("rename of a category poems bear") << "rename"
                                                     << "Natur" << false << true << 1 << QStringList{"Landschaft", "Liebe"};
    QTest::newRow("rename of one no poem bears") << "rename"
                                                 << "Liebe" << false << true << 0 << QStringList{"Landschaft", "Natur"};
    QTest::newRow("remove of a category poems bear") << "remove"
                                                     << "Natur" << false << true << 1 << QStringList{"Liebe"};
    QTest::newRow("remove on a full disk") << "remove"
                                           << "Liebe" << true << false << 0 << QStringList{"Natur"};
}

// Whether the settings file took the change, and whether poems were saved, is what the window
// shows below its column and passes on to the library: the section says both after each change.
void SettingsCategorySectionTest::tellsTheWindowWhatAChangeDid()
{
    QFETCH(QString, change);
    QFETCH(QString, category);
    QFETCH(bool, fullDisk);
    QFETCH(bool, kept);
    QFETCH(int, poemsSaved);
    QFETCH(QStringList, list);
    SettingsTestFixture fixture;
    // Stored unsorted, while every expected list is sorted.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur"), QStringLiteral("Liebe")});
    Poem* poem = fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Natur"));
    // Saved first, so that the hasChanges check below reflects only what the section does.
    fixture.context().save();
    const QString file =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"), QStringLiteral("quillStead"))
            .fileName();
    // The file's bytes before the change. They must still match afterwards exactly when the disk
    // was full.
    const QByteArray before = TestFiles::read(file);
    SettingsCategorySection section(fixture.context());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QSignalSpy written(&section, &SettingsCategorySection::settingsWritten);
    QSignalSpy saved(&section, &SettingsCategorySection::poemsSaved);

    QWidget* row = categoryRow(&section, category);
    if (change == QLatin1String("add")) {
        // The name is typed before the size limit is set, so only the click runs under it.
        KeyboardInput::typeInto(section.findChild<QLineEdit*>(QStringLiteral("newCategoryName")), category);
    } else if (change == QLatin1String("rename")) {
        QVERIFY(row);
        auto* field = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
        field->selectAll();
        KeyboardInput::typeInto(field, QStringLiteral("Landschaft"));
    }
    {
        // The limit lasts only while this block runs. It ends before the checks read the file.
        std::optional<FileSizeLimit> full;
        if (fullDisk)
            full.emplace(16);
        if (change == QLatin1String("add"))
            QTest::mouseClick(section.findChild<QPushButton*>(QStringLiteral("addCategory")), Qt::LeftButton);
        else if (change == QLatin1String("rename"))
            QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
        else
            QTest::mouseClick(row->findChild<QToolButton*>(QStringLiteral("removeCategory")), Qt::LeftButton);
    }

    QCOMPARE(written.count(), 1);
    // The single emission's first argument is whether the change was kept.
    QCOMPARE(written.first().first().toBool(), kept);
    QCOMPARE(saved.count(), poemsSaved);
    QCOMPARE(AppPreferences::poemCategories(), list);
    QCOMPARE(TestFiles::read(file) == before, fullDisk);
    QCOMPARE(shownCategories(&section), AppPreferences::poemCategories());
    // Whatever the section changed on the poem, it also saved.
    QCOMPARE(poem->hasChanges(), false);
    // On a full disk too, the section shows no failure text of its own; the window shows it from
    // the signal.
    QVERIFY(section.categoryFailureText().isEmpty());
}

// The list is read when the section is made and at each of its own changes: a category another
// window stores meanwhile (the library takes in those of imported poems) shows with the next one.
void SettingsCategorySectionTest::showsAnotherWindowsChangeAtItsNextChange()
{
    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    SettingsCategorySection section(fixture.context());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    // Stands for another window storing a category; the section does not pick it up yet.
    AppPreferences::setPoemCategories({QStringLiteral("Natur"), QStringLiteral("Wald")});
    QCOMPARE(shownCategories(&section), QStringList{QStringLiteral("Natur")});

    KeyboardInput::typeInto(section.findChild<QLineEdit*>(QStringLiteral("newCategoryName")), QStringLiteral("Herbst"));
    QTest::mouseClick(section.findChild<QPushButton*>(QStringLiteral("addCategory")), Qt::LeftButton);
    // Its own add reads the list again, so "Wald" shows together with "Herbst", sorted.
    QCOMPARE(shownCategories(&section), (QStringList{QStringLiteral("Herbst"), QStringLiteral("Natur"), QStringLiteral("Wald")}));
    // The section's list and its shown rows agree.
    QCOMPARE(section.categories(), shownCategories(&section));
}

QTEST_MAIN(SettingsCategorySectionTest)
#include "tst_SettingsCategorySection.moc"
