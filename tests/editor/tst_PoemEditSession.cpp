/*
 * Tests PoemEditSession against a poem held in a store on disk. Each setter is driven through a
 * Fixture that records the session's five signals. The test then reads the stored columns back,
 * compares the poem's stamp with the session's own clock and counts the signals. Updates are
 * refused in two ways: by a trigger that aborts every update on Poem, or by a second connection
 * that holds an exclusive lock. These cases show that a refused save keeps the edit, reports the
 * failure and is retried until the store takes it. The static availableCategories is tested apart,
 * table-driven and without a store.
 */
#include "app/TitleKey.h"
#include "editor/PoemEditSession.h"
#include "editor/StoredPoem.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// The moment the sessions of these tests stamp with; the program's clock shows another one.
const QDateTime sessionNow(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);

// The stored poem and a session for it with its signals recorded.
struct Fixture : StoredPoem {
    // Declared before the spies, so the session is destroyed after the spies that watch it; each
    // fixture builds fresh spies, so every test starts its counts at zero.
    std::unique_ptr<PoemEditSession> session;
    std::unique_ptr<QSignalSpy> saved;
    std::unique_ptr<QSignalSpy> failed;
    std::unique_ptr<QSignalSpy> changedHere;
    std::unique_ptr<QSignalSpy> listValuesChanged;
    std::unique_ptr<QSignalSpy> changedElsewhere;

    // The default text gives the stored poem two lines; listIsToldWhenTextTurnsBlank passes a null
    // QString instead, to start from a blank text.
    explicit Fixture(const QString& text = QStringLiteral("Erste Zeile\nZweite Zeile"))
        : StoredPoem(text)
    {
        // The lambda is the session's clock and returns sessionNow whatever quill::Clock holds, so
        // a stamp equal to sessionNow proves the session used its own clock.
        session = std::make_unique<PoemEditSession>(poem, &context, [] { return sessionNow; });
        saved = std::make_unique<QSignalSpy>(session.get(), &PoemEditSession::saved);
        failed = std::make_unique<QSignalSpy>(session.get(), &PoemEditSession::failed);
        changedHere = std::make_unique<QSignalSpy>(session.get(), &PoemEditSession::changedHere);
        listValuesChanged = std::make_unique<QSignalSpy>(session.get(), &PoemEditSession::listValuesChanged);
        changedElsewhere = std::make_unique<QSignalSpy>(session.get(), &PoemEditSession::changedElsewhere);
    }

    void refuseUpdates()
    {
        // Uses a connection of its own to the database file at path, so the trigger is visible to
        // the session's connection through the file.
        RawConnection raw(path);
        // From here on, every UPDATE on Poem aborts with the message verweigert, so the session's
        // save fails as if the store refused it; stampAndSave returns that message in its failure
        // text.
        raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'verweigert'); END"));
    }

    void acceptUpdates()
    {
        RawConnection raw(path);
        // Only meaningful after refuseUpdates, because the trigger named refuse must exist to be
        // dropped.
        raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
};

// One entry per setter of the session, so a data row can choose which one write calls.
enum class Field { title, text, notes, category, published, podcast };

// Writes values that the fixture's poem does not already hold (its title is Abend, its category
// Liebe), so each call is a real change; the values match the rows of
// eachWriteIsStampedAndSaved_data.
void write(PoemEditSession& session, Field field)
{
    switch (field) {
    case Field::title:
        session.setTitle(QStringLiteral("Ämter"));
        break;
    case Field::text:
        session.setText(QStringLiteral("Neu"), QByteArray("rich"));
        break;
    case Field::notes:
        session.setNotes(QStringLiteral("Noch kürzen"));
        break;
    case Field::category:
        session.setCategory(QStringLiteral("Natur"));
        break;
    case Field::published:
        session.setPublished(true);
        break;
    case Field::podcast:
        session.setInPodcast(true);
        break;
    }
}

} // namespace

// Registers Field with the meta-type system so QTest can keep it in a data column.
Q_DECLARE_METATYPE(Field)

class tst_PoemEditSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachWriteIsStampedAndSaved_data();
    void eachWriteIsStampedAndSaved();
    void ownChangesAndChangesElsewhere();
    void failedSaveKeepsTheEditAndReports();
    void typingWhileAnotherProgramHoldsTheLock();
    void listIsToldWhenTextTurnsBlank();
    void pickedDayKeepsTheTimeOfDay();
    void datelessPoemTakesTheTimeFromTheSessionsClock();
    void notesAreStoredAsText();
    void pictureStampIsSavedOrItsFailureReturned();
    void textNotWrittenIsReported();
    void nothingIsWrittenWithoutAPoem();
    void availableCategories_data();
    void availableCategories();
};

void tst_PoemEditSession::initTestCase()
{
    // tzset makes the C library reread TZ, so every local conversion in the date tests follows
    // Berlin time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_PoemEditSession::init()
{
    // The program's clock stands elsewhere: the sessions stamp with their own.
    quill::Clock::setFixed(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
}

void tst_PoemEditSession::cleanup()
{
    // Undoes init's fixed 2030 clock so it does not leak past this test.
    quill::Clock::reset();
}

void tst_PoemEditSession::eachWriteIsStampedAndSaved_data()
{
    // Each row names the field written, the SQL column list read back (the row's values joined
    // with |), the expected row and whether the change touches a value the list shows.
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("listShowsIt");
    // The stored key is whatever normalizeTitle gives for the title, computed here rather than
    // spelled out.
    QTest::newRow("title") << Field::title << "title, titleNormalized"
                           << "Ämter|" + normalizeTitle(QStringLiteral("Ämter")) << true;
    // The rich data is cast to text in SQL so its bytes compare as the string rich; text and notes
    // never reach the list.
    QTest::newRow("text") << Field::text << "text, CAST(richTextData AS TEXT)"
                          << "Neu|rich" << false;
    QTest::newRow("notes") << Field::notes << "writerNotes"
                           << "Noch kürzen" << false;
    QTest::newRow("category") << Field::category << "category"
                              << "Natur" << true;
    // Publishing leaves inPodcast at 0, and the podcast row leaves isPublished at 0, so each flag
    // is written on its own.
    QTest::newRow("published") << Field::published << "isPublished, inPodcast"
                               << "1|0" << true;
    QTest::newRow("podcast") << Field::podcast << "isPublished, inPodcast"
                             << "0|1" << true;
}

void tst_PoemEditSession::eachWriteIsStampedAndSaved()
{
    QFETCH(Field, field);
    QFETCH(QString, columns);
    QFETCH(QString, stored);
    QFETCH(bool, listShowsIt);
    Fixture f;
    // For every field, a single write must give one save with the session's stamp, nothing left
    // pending in the context, the status Gespeichert, one changedHere and no changedElsewhere.
    write(*f.session, field);
    QCOMPARE(f.stored(columns), QStringList{stored});
    QCOMPARE(f.poem->updatedAt(), sessionNow);
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Gespeichert"));
    QCOMPARE(f.saved->count(), 1);
    QCOMPARE(f.failed->count(), 0);
    QCOMPARE(f.changedHere->count(), 1);
    QCOMPARE(f.listValuesChanged->count(), listShowsIt ? 1 : 0);
    QCOMPARE(f.changedElsewhere->count(), 0);
}

void tst_PoemEditSession::ownChangesAndChangesElsewhere()
{
    Fixture f;
    // The session's own write counts only as changedHere.
    f.session->setTitle(QStringLiteral("Abendrot"));
    QCOMPARE(f.changedHere->count(), 1);
    QCOMPARE(f.changedElsewhere->count(), 0);

    // Another window, an import or an undo changes the poem: not the session's own change.
    f.poem->setTitle(QStringLiteral("Von anderswo"));
    // Setting the poem directly bypasses the session, so it counts as elsewhere; the rollback then
    // discards that unsaved title and reverts to Abendrot, the value the session saved, which is a
    // second outside change while changedHere stays at 1.
    QCOMPARE(f.changedElsewhere->count(), 1);
    f.context.rollback();
    QCOMPARE(f.changedElsewhere->count(), 2);
    QCOMPARE(f.poem->title().value(), QStringLiteral("Abendrot"));
    QCOMPARE(f.changedHere->count(), 1);

    // Another poem of the store is none of its business.
    Poem* other = f.context.insertNewPoem();
    // The new poem gets an id of its own; saving it changes the store but not the watched poem, so
    // the count stays at 2.
    other->setId(QUuid::createUuid());
    other->setTitle(QStringLiteral("Morgen"));
    f.context.save();
    QCOMPARE(f.changedElsewhere->count(), 2);

    // Moved on to the other poem, it watches that one only.
    f.session->setPoem(other, &f.context);
    // After setPoem the first poem goes unheard and only the new one counts; the session's
    // setCategory now writes to other, which leaves the first poem at Liebe.
    f.poem->setTitle(QStringLiteral("Nicht mehr gezeigt"));
    QCOMPARE(f.changedElsewhere->count(), 2);
    other->setTitle(QStringLiteral("Morgenrot"));
    QCOMPARE(f.changedElsewhere->count(), 3);
    f.session->setCategory(QStringLiteral("Natur"));
    QCOMPARE(f.changedHere->count(), 2);
    QCOMPARE(f.changedElsewhere->count(), 3);
    QCOMPARE(other->category().value(), QStringLiteral("Natur"));
    QCOMPARE(f.poem->category().value(), QStringLiteral("Liebe"));
}

void tst_PoemEditSession::failedSaveKeepsTheEditAndReports()
{
    Fixture f;
    f.refuseUpdates();
    // With updates refused, the list and changedHere are still told and the poem keeps the new
    // title, but only in the context: the store still holds Abend.
    f.session->setTitle(QStringLiteral("Abends"));
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.failed->count(), 1);
    QCOMPARE(f.failed->first().first().toString(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.saved->count(), 0);
    QCOMPARE(f.listValuesChanged->count(), 1); // told all the same
    QCOMPARE(f.changedHere->count(), 1);
    QCOMPARE(f.poem->title().value(), QStringLiteral("Abends"));
    QVERIFY(f.context.hasChanges());
    // isRetrying marks the session as waiting to save again.
    QVERIFY(f.session->isRetrying());
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abend")});

    f.acceptUpdates();
    // Once the trigger is gone, the next edit saves both titles' worth of change, saved fires once
    // and the retry ends.
    f.session->setTitle(QStringLiteral("Abends!"));
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Gespeichert"));
    QCOMPARE(f.saved->count(), 1);
    QVERIFY(!f.session->isRetrying());
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abends!")});
}

void tst_PoemEditSession::typingWhileAnotherProgramHoldsTheLock()
{
    Fixture f;
    auto other = std::make_unique<RawConnection>(f.path);
    // The second connection opens an exclusive transaction and keeps it open, so every write the
    // session tries meets a locked database.
    other->exec(QStringLiteral("BEGIN EXCLUSIVE"));

    // Every key is answered at once (no wait for the lock), and the session says the save failed.
    qint64 slowest = 0;
    QString title = QStringLiteral("Abend");
    // Appends one letter per pass (Abend up to Abendstern), timing each setTitle and checking that
    // the status reports the failure at once.
    for (const QChar c : QStringLiteral("stern")) {
        QElapsedTimer key;
        key.start();
        title += c;
        f.session->setTitle(title);
        slowest = std::max(slowest, key.elapsed());
        QCOMPARE(f.session->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    }
    // On failure the message is the slowest key's time in milliseconds.
    QVERIFY2(slowest < 1000, qPrintable(QString::number(slowest)));
    QCOMPARE(f.poem->title().value(), QStringLiteral("Abendstern"));
    // After 700 ms the lock still holds, so nothing has been stored and saved has not fired.
    QTest::qWait(700);
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abend")});
    QCOMPARE(f.saved->count(), 0);

    // Once the other program lets go, what was typed is stored without another key.
    other->exec(QStringLiteral("COMMIT"));
    // Dropping the connection after COMMIT frees the lock; QTRY_COMPARE polls, because the pending
    // title reaches the store only on a later retry.
    other.reset();
    QTRY_COMPARE(f.session->saveStatus(), QStringLiteral("Gespeichert"));
    QCOMPARE(f.saved->count(), 1);
    QCOMPARE(f.stored(QStringLiteral("title")), QStringList{QStringLiteral("Abendstern")});
    QVERIFY(!f.context.hasChanges());
    QVERIFY(!f.session->isRetrying());
}

void tst_PoemEditSession::listIsToldWhenTextTurnsBlank()
{
    Fixture f{QString()};
    // The list is told only when the text moves between blank and non-blank: a makes it non-blank
    // (1), ab and a keep it so (1), the empty text turns it blank (2), and a lone space still
    // counts as blank (2).
    const QStringList typed{QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("a"), QString(), QStringLiteral(" ")};
    const QList<int> told{1, 1, 1, 2, 2};
    for (qsizetype i = 0; i < typed.size(); ++i) {
        f.session->setText(typed[i], typed[i].toUtf8());
        QCOMPARE(f.listValuesChanged->count(), told[i]);
    }
    // The space itself is stored as typed; only the list treats it as blank.
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral(" ")});
}

void tst_PoemEditSession::pickedDayKeepsTheTimeOfDay()
{
    Fixture f; // 5 March 2026, 23:30 UTC is 6 March, 00:30 in Berlin
    // Picking 10 March keeps the local 00:30, and 10 March 00:30 in Berlin (UTC+1 in winter) is 9
    // March 23:30 UTC.
    f.session->setDay(QDate(2026, 3, 10));
    QCOMPARE(f.poem->date()->toUTC(), QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC));
    QCOMPARE(f.listValuesChanged->count(), 1);
    QVERIFY(!f.context.hasChanges());

    // The day the poem has already, or no day at all, writes nothing.
    f.session->setDay(QDate(2026, 3, 10));
    // Picking the same day again changes nothing, and an invalid QDate is ignored, so every count
    // stays at one.
    f.session->setDay(QDate());
    QCOMPARE(f.saved->count(), 1);
    QCOMPARE(f.changedHere->count(), 1);
    QCOMPARE(f.listValuesChanged->count(), 1);
}

void tst_PoemEditSession::datelessPoemTakesTheTimeFromTheSessionsClock()
{
    Fixture f;
    // Clearing the date and saving outside the session leaves a poem with no date, so setDay must
    // take its time of day from the session's clock.
    f.poem->setDate(std::nullopt);
    f.context.save();
    f.session->setDay(QDate(2026, 3, 10));
    // 10:00 UTC on the session's clock is 12:00 in Berlin on 1 April; on 10 March that is 11:00 UTC.
    QCOMPARE(f.poem->date()->toUTC(), QDateTime(QDate(2026, 3, 10), QTime(11, 0), Qt::UTC));
    QCOMPARE(f.poem->updatedAt(), sessionNow);
    // The expression date IS NOT NULL reads back 1, so the date reached the store and not just the
    // poem.
    QCOMPARE(f.stored(QStringLiteral("date IS NOT NULL")), QStringList{QStringLiteral("1")});
}

void tst_PoemEditSession::notesAreStoredAsText()
{
    Fixture f;
    f.session->setNotes(QStringLiteral("x"));
    QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QStringLiteral("x")});
    // A null QString clears the notes to empty text rather than leaving no value.
    f.session->setNotes(QString());
    QCOMPARE(f.stored(QStringLiteral("writerNotes")), QStringList{QString()}); // the empty text, not absent
    // The poem side matches: an engaged optional that holds empty text, not nullopt.
    QCOMPARE(f.poem->writerNotes(), std::optional<QString>(QString()));
    // Notes never reach the list, so neither write told it.
    QCOMPARE(f.listValuesChanged->count(), 0);
}

void tst_PoemEditSession::pictureStampIsSavedOrItsFailureReturned()
{
    Fixture f;
    f.poem->setText(QStringLiteral("Mond \uFFFC")); // what the editor wrote for the picture
    f.refuseUpdates();
    // stampAndSave returns the failure text as an optional and leaves the reporting to its caller,
    // which is why failed stays at 0 below.
    const std::optional<QString> failure = f.session->stampAndSave();
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("verweigert")), qPrintable(*failure));
    // The pane reports the store's message itself; the status says the poem is not saved, and
    // the stamp is saved again until the store takes it, as every refused change is.
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.failed->count(), 0);
    QVERIFY(f.session->isRetrying());
    QCOMPARE(f.listValuesChanged->count(), 0);
    QVERIFY(f.context.hasChanges());

    f.acceptUpdates();
    // QTRY_VERIFY polls until a retry has saved the stamp, without any further call to the
    // session.
    QTRY_VERIFY(!f.context.hasChanges());
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Gespeichert"));
    QCOMPARE(f.saved->count(), 1);
    QCOMPARE(f.poem->updatedAt(), sessionNow);
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{QStringLiteral("Mond \uFFFC")});
    QVERIFY(!f.session->isRetrying());
}

void tst_PoemEditSession::textNotWrittenIsReported()
{
    Fixture f;
    const QStringList before = f.stored(QStringLiteral("*"));
    // The save is marked failed and failed fires, yet no changedHere fires, nothing is left
    // pending, and every column is as it was before.
    f.session->textNotWritten();
    QCOMPARE(f.session->saveStatus(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.failed->count(), 1);
    QCOMPARE(f.failed->first().first().toString(), QStringLiteral("Speichern fehlgeschlagen"));
    QCOMPARE(f.changedHere->count(), 0);
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.stored(QStringLiteral("*")), before);
}

void tst_PoemEditSession::nothingIsWrittenWithoutAPoem()
{
    Fixture f;
    const QStringList before = f.stored(QStringLiteral("*"));
    // With poem and context detached, every setter, setDay and stampAndSave do nothing: no signal
    // fires, the store is untouched and stampAndSave returns nullopt.
    f.session->setPoem(nullptr, nullptr);
    for (Field field : {Field::title, Field::text, Field::notes, Field::category, Field::published, Field::podcast})
        write(*f.session, field);
    f.session->setDay(QDate(2026, 1, 1));
    QCOMPARE(f.session->stampAndSave(), std::nullopt);
    QCOMPARE(f.saved->count() + f.failed->count() + f.changedHere->count() + f.listValuesChanged->count(), 0);
    QVERIFY(!f.context.hasChanges());
    QCOMPARE(f.stored(QStringLiteral("*")), before);
}

// The menu offers the settings' names, cleaned and sorted, and the poem's own name first when
// they lack it.
void tst_PoemEditSession::availableCategories_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("setting");
    QTest::addColumn<QStringList>("offered");
    // Trimming, dropping the empty name and folding a and Ä onto A leaves A, b and c, in that
    // order.
    QTest::newRow("no own category") << QString() << QStringList{" b", "A", "a", "", "Ä", "c"} << QStringList{"A", "b", "c"};
    // The own name trims to a name that is already listed, so it is not added a second time.
    QTest::newRow("listed with blanks") << " Natur " << QStringList{"Natur"} << QStringList{"Natur"};
    // The trimmed own name natur differs from Natur only in case, yet it is still put first, so
    // the check for the own name tells case apart.
    QTest::newRow("differs in case") << " natur" << QStringList{"Natur"} << QStringList{"natur", "Natur"};
    QTest::newRow("no setting") << "Eigen" << QStringList{} << QStringList{"Eigen"};
}

void tst_PoemEditSession::availableCategories()
{
    QFETCH(QString, own);
    QFETCH(QStringList, setting);
    QFETCH(QStringList, offered);
    // A null own string stands for a poem with no category and is passed as nullopt.
    QCOMPARE(PoemEditSession::availableCategories(own.isNull() ? std::nullopt : std::optional(own), setting), offered);
}

// Runs on a core application; the session needs no widgets.
QTEST_GUILESS_MAIN(tst_PoemEditSession)
#include "tst_PoemEditSession.moc"
