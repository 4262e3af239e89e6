/*
 * Checks that renaming or removing a poem category updates the stored category list and every
 * matching poem in one save, or changes neither. Each data row starts from the same five saved
 * poems and a two-entry list. The test calls the renamer, then compares the list in UserDefaults,
 * the rows read back through a separate raw connection, and the poems' timestamps. A fixed clock
 * makes every poem the renamer touches carry a known time. A SQLite trigger that aborts updates
 * forces the save to fail, so the test can check that nothing was changed.
 */
#include "app/AppPreferences.h"
#include "app/CategoryRenamer.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "support/RawConnection.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Put in the "to" column, this marks a row that calls remove instead of rename. No real new name
// in the data equals it.
const QString kAbsent = QStringLiteral("∅");
// Stamped on every poem when it is created, so any poem the renamer touches stands out because it
// then carries kNow.
const QDateTime kBefore(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
const QDateTime kNow(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);

} // namespace

// Renaming and removing a category: the stored list and the poems change together, or neither.
class CategoryRenamerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changesListAndPoemsTogether_data();
    void changesListAndPoemsTogether();
    void failedSaveChangesNeither_data();
    void failedSaveChangesNeither();

private:
    Poem* addPoem(const QString& title, const std::optional<QString>& category, bool trashed = false);
    // "title|category" of every poem in the store, by title.
    QStringList storedPoems();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersistenceController> m_controller;
};

// Each row gets an empty category list, a fresh store in a new temporary directory, and a fixed
// clock.
void CategoryRenamerTest::init()
{
    UserDefaults::remove(QStringLiteral("poemCategories"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<PersistenceController>(m_dir->filePath(QStringLiteral("quillStead.sqlite")));
    quill::Clock::setFixed(kNow);
}

void CategoryRenamerTest::cleanup()
{
    // The controller goes first so the store is closed while its directory still exists. The
    // directory itself is replaced at the next init.
    m_controller.reset();
    quill::Clock::reset();
}

// Inserts into the view context without saving. Callers save once after adding all their poems.
Poem* CategoryRenamerTest::addPoem(const QString& title, const std::optional<QString>& category, bool trashed)
{
    Poem* poem = m_controller->container().viewContext().insertNewPoem();
    poem->setId(QUuid::createUuid());
    poem->setTitle(title);
    poem->setCategory(category);
    poem->setUpdatedAt(kBefore);
    if (trashed)
        poem->setDeletedAt(kBefore);
    return poem;
}

QStringList CategoryRenamerTest::storedPoems()
{
    // A separate connection sees only what was committed to the file, never the context's pending
    // changes.
    RawConnection raw(m_controller->container().storePath());
    return raw.rows(QStringLiteral("SELECT title, category FROM Poem ORDER BY title"));
}

void CategoryRenamerTest::changesListAndPoemsTogether_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");       // kAbsent: remove
    QTest::addColumn<QVariant>("changed"); // int, or nothing for "no change at all"
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("poems");

    // The stored rows when nothing is written: the five fixture poems as inserted, sorted by
    // title.
    const QStringList untouched{"Bach| Natur", "Feld|natur", "Herz|Liebe", "Moos|Natur", "Wald|Natur"};
    // Only Wald and the trashed Moos carry exactly "Natur", so the count is 2. "natur" and "
    // Natur" do not match. The blanks around the new name are trimmed, and the list comes back
    // sorted.
    QTest::newRow("rename carries to live and trashed poems, exact name only")
        << "Natur"
        << " Landschaft " << QVariant(2) << QStringList{"Landschaft", "Liebe"}
        << QStringList{"Bach| Natur", "Feld|natur", "Herz|Liebe", "Moos|Landschaft", "Wald|Landschaft"};
    // "liebe" matches the existing "Liebe" without regard to case, so the list keeps the one entry
    // "Liebe" and drops "Natur". The poems store the spelling as typed.
    QTest::newRow("rename merges into an existing form; poems get the name as typed")
        << "Natur"
        << "liebe" << QVariant(2) << QStringList{"Liebe"}
        << QStringList{"Bach| Natur", "Feld|natur", "Herz|Liebe", "Moos|liebe", "Wald|liebe"};
    // The list gains "Glaube" even though "Humor" was never in it, and it comes back sorted. The
    // result is 0, which is a value and not nullopt.
    QTest::newRow("rename of a name no poem bears changes the list alone")
        << "Humor"
        << "Glaube" << QVariant(0) << QStringList{"Glaube", "Liebe", "Natur"} << untouched;
    // A name that is blank after trimming returns nullopt. The list keeps its stored, unsorted
    // order, which shows that nothing was written.
    QTest::newRow("blank new name changes nothing") << "Natur"
                                                    << " \n"
                                                    << QVariant() << QStringList{"Natur", "Liebe"} << untouched;
    QTest::newRow("blank old name changes nothing") << "  "
                                                    << "Liebe" << QVariant() << QStringList{"Natur", "Liebe"} << untouched;
    // remove always returns a count. The expected rows show nothing after the bar for Moos and
    // Wald.
    QTest::newRow("remove clears the category on its poems")
        << "Natur" << kAbsent << QVariant(2) << QStringList{"Liebe"}
        << QStringList{"Bach| Natur", "Feld|natur", "Herz|Liebe", "Moos|", "Wald|"};
}

void CategoryRenamerTest::changesListAndPoemsTogether()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QVariant, changed);
    QFETCH(QStringList, list);
    QFETCH(QStringList, poems);

    // The fixture covers an exact match, a trashed match, a case variant, a variant with a leading
    // space, and a poem in another category.
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{"Natur", "Liebe"});
    Poem* live = addPoem("Wald", "Natur");
    addPoem("Moos", "Natur", true);
    addPoem("Feld", "natur");
    addPoem("Bach", " Natur");
    Poem* other = addPoem("Herz", "Liebe");
    ManagedObjectContext& context = m_controller->container().viewContext();
    // Starting with nothing pending means the check for no changes after the call proves that the
    // renamer saved its own changes.
    context.save();

    CategoryRenamer renamer(context);
    if (to == kAbsent) {
        QCOMPARE(renamer.remove(from), changed.toInt());
    } else {
        const std::optional<int> result = renamer.rename(from, to);
        // An invalid QVariant in the data means rename must return nullopt.
        QCOMPARE(result.has_value(), changed.isValid());
        if (result)
            QCOMPARE(*result, changed.toInt());
    }
    QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")), list);
    QCOMPARE(storedPoems(), poems);
    QVERIFY(!context.hasChanges());
    // Wald gets the clock's kNow only if its category actually changed. Otherwise its stamp stays
    // kBefore.
    QCOMPARE(live->updatedAt(), live->category() == QStringLiteral("Natur") ? kBefore : kNow);
    QCOMPARE(other->updatedAt(), kBefore);
}

void CategoryRenamerTest::failedSaveChangesNeither_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("rename") << false;
    QTest::newRow("remove") << true;
}

void CategoryRenamerTest::failedSaveChangesNeither()
{
    QFETCH(bool, remove);
    const QStringList stored{"Natur", "Liebe"};
    UserDefaults::setValue(QStringLiteral("poemCategories"), stored);
    Poem* live = addPoem("Wald", "Natur");
    Poem* edited = addPoem("Bach", "Liebe");
    ManagedObjectContext& context = m_controller->container().viewContext();
    context.save();
    // Another window's pending change stays pending.
    edited->setText(QStringLiteral("Noch nicht gespeichert"));

    RawConnection raw(m_controller->container().storePath());
    // Aborts every UPDATE on Poem with this message, so the renamer's save fails after its changes
    // are made in memory.
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    CategoryRenamer renamer(context);
    try {
        if (remove)
            renamer.remove(QStringLiteral("Natur"));
        else
            renamer.rename(QStringLiteral("Natur"), QStringLiteral("Landschaft"));
        // Reached only if neither call threw.
        QFAIL("the failed save was not reported");
    } catch (const quill::Error& error) {
        QVERIFY2(error.description().contains(QStringLiteral("Datenträger voll")), qPrintable(error.description()));
    }

    // A failed save must leave the list, the renamed poem and its timestamp as they were, with
    // nothing pending on that poem.
    QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")), stored);
    QCOMPARE(live->category(), QStringLiteral("Natur"));
    QCOMPARE(live->updatedAt(), kBefore);
    QVERIFY(!live->hasChanges());
    // Only the renamer's own changes are taken back. The edit made earlier in the context stays
    // pending.
    QVERIFY(edited->hasChanges());
    QCOMPARE(edited->text(), QStringLiteral("Noch nicht gespeichert"));
    // With the trigger gone, reading the file confirms that neither poem's row was rewritten.
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    QCOMPARE(raw.rows(QStringLiteral("SELECT title, category FROM Poem ORDER BY title")),
             (QStringList{QStringLiteral("Bach|Liebe"), QStringLiteral("Wald|Natur")}));
}

QTEST_MAIN(CategoryRenamerTest)
#include "tst_CategoryRenamer.moc"
