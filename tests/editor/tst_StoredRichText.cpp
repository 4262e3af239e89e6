#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemTextWriter.h"
#include "editor/StoredPoem.h"
#include "editor/StoredRichText.h"
#include "platform/RichTextDocument.h"
#include "shared/HeldWriteLock.h"
#include "support/RawConnection.h"

#include <QDateTime>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <thread>

namespace {

// A stored poem whose rich text is the bytes "gespeichert".
struct Fixture : StoredPoem {
    Fixture()
        : StoredPoem([](Poem& p) {
            p.setTitle(QStringLiteral("Abend"));
            p.setText(QStringLiteral("Abend"));
            p.setRichTextData(QByteArray("gespeichert"));
        })
    {
    }

    // Another program writes other bytes into the store: whoever reads the store now sees them,
    // what was kept stays as it was.
    void changeStoreBehindTheContext(const QByteArray& bytes)
    {
        RawConnection raw(path);
        raw.exec(QStringLiteral("UPDATE Poem SET richTextData = X'%1'").arg(QString::fromLatin1(bytes.toHex())));
    }

    // A second saved poem, "Morgen", without rich text.
    Poem* savedOther()
    {
        Poem* other = context.insertNewPoem();
        other->setTitle(QStringLiteral("Morgen"));
        context.save();
        return other;
    }
};

using Change = std::function<void(Fixture&)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class tst_StoredRichText : public QObject {
    Q_OBJECT

private slots:
    void keepsTheBytesUntilThePoemChanges_data();
    void keepsTheBytesUntilThePoemChanges();
    void followsThePoemAsked();
    void givesTheTypedTextWhileItIsWritten();
    void keepsTheWrittenTextWhileThePoemHoldsIt_data();
    void keepsTheWrittenTextWhileThePoemHoldsIt();
    void readsTheStoreOffTheWindowsThreadOnce();
};

void tst_StoredRichText::keepsTheBytesUntilThePoemChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("nothing changes") << Change([](Fixture&) {}) << QByteArray("gespeichert");
    QTest::newRow("a save without changes") << Change([](Fixture& f) { f.context.save(); }) << QByteArray("gespeichert");
    QTest::newRow("the title") << Change([](Fixture& f) { f.poem->setTitle(QStringLiteral("Nacht")); }) << QByteArray("anders");
    QTest::newRow("new rich text, not saved")
        << Change([](Fixture& f) { f.poem->setRichTextData(QByteArray("neu")); }) << QByteArray("neu");
    QTest::newRow("new rich text, saved") << Change([](Fixture& f) {
        f.poem->setRichTextData(QByteArray("neu"));
        f.context.save();
    }) << QByteArray("neu");
    QTest::newRow("a typed text being written") << Change([](Fixture& f) {
        f.context.writeTextInBackground(
            f.poem, QDateTime::currentDateTimeUtc(),
            [] {
                return PoemTextWriter::Text{QStringLiteral("Abend!"), QByteArray("getippt")};
            },
            &f.context, [](const ManagedObjectContext::TextWrite&, const std::function<void()>& apply) { apply(); });
    }) << QByteArray("getippt");
    QTest::newRow("a change rolled back") << Change([](Fixture& f) {
        f.poem->setTitle(QStringLiteral("Nacht"));
        f.context.rollback();
    }) << QByteArray("anders");
    QTest::newRow("a change refreshed away") << Change([](Fixture& f) {
        f.poem->setTitle(QStringLiteral("Nacht"));
        f.context.refresh(f.poem, false);
    }) << QByteArray("anders");
}

void tst_StoredRichText::keepsTheBytesUntilThePoemChanges()
{
    QFETCH(Change, change);
    QFETCH(QByteArray, expected);
    Fixture f;
    StoredRichText stored;
    QCOMPARE(stored.of(f.poem), QByteArray("gespeichert"));
    QVERIFY(stored.keeps(f.poem));

    // Read once: asked again, the store is not read again.
    f.changeStoreBehindTheContext("anders");
    QCOMPARE(stored.of(f.poem), QByteArray("gespeichert"));

    // After any change of the poem the next call reads what the poem gives now.
    change(f);
    QCOMPARE(stored.of(f.poem), expected);
}

void tst_StoredRichText::followsThePoemAsked()
{
    Fixture f;
    Poem* other = f.savedOther();
    StoredRichText stored;
    QCOMPARE(stored.of(f.poem), QByteArray("gespeichert"));
    QCOMPARE(stored.of(other), std::nullopt);
    QVERIFY(stored.keeps(other));
    QVERIFY(!stored.keeps(f.poem));
    QCOMPARE(stored.of(nullptr), std::nullopt);
    QCOMPARE(stored.of(f.poem), QByteArray("gespeichert"));
}

void tst_StoredRichText::givesTheTypedTextWhileItIsWritten()
{
    Fixture f;
    Poem* other = f.savedOther();
    StoredRichText stored;
    RichTextDocument typed;
    QTextCursor(&typed).insertText(QStringLiteral("Abend!"));
    const auto handOver = [&](Poem* poem) {
        f.context.writeTextInBackground(
            poem, QDateTime::currentDateTimeUtc(),
            [] {
                return PoemTextWriter::Text{QStringLiteral("Abend!"), QByteArray("getippt")};
            },
            &f.context, [](const ManagedObjectContext::TextWrite&, const std::function<void()>& apply) { apply(); });
        stored.handedOver(poem, RichTextSnapshot::of(typed));
    };
    QCOMPARE(stored.typedText(f.poem), std::nullopt);

    // Being written, the text handed over last stands for its poem, and for no other; each
    // handover is another one.
    {
        HeldWriteLock lock(f.path);
        QVERIFY(lock.isTaken());
        handOver(f.poem);
        const std::optional<TypedText> first = stored.typedText(f.poem);
        QVERIFY(first);
        QCOMPARE(first->text.plainText(), QStringLiteral("Abend!"));
        QCOMPARE(stored.typedText(other), std::nullopt);
        handOver(f.poem);
        QVERIFY(stored.typedText(f.poem) && stored.typedText(f.poem)->handover != first->handover);

        // Typed into another poem since, it stands for that one alone.
        handOver(other);
        QCOMPARE(stored.typedText(f.poem), std::nullopt);
        QVERIFY(stored.typedText(other));
    }

    // Written, the poem's values are the text: there is none.
    f.context.finishBackgroundWrites();
    QCOMPARE(stored.typedText(other), std::nullopt);
    QCOMPARE(stored.of(f.poem), QByteArray("getippt"));
}

void tst_StoredRichText::keepsTheWrittenTextWhileThePoemHoldsIt_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("held");

    QTest::newRow("nothing changes") << Change([](Fixture&) {}) << true;
    QTest::newRow("the title") << Change([](Fixture& f) {
        f.poem->setTitle(QStringLiteral("Nacht"));
        f.context.save();
    }) << true;
    QTest::newRow("another text put in") << Change([](Fixture& f) {
        f.poem->setText(QStringLiteral("Abend?"));
        f.context.save();
    }) << false;
    QTest::newRow("a change rolled back") << Change([](Fixture& f) {
        f.poem->setText(QStringLiteral("Abend?"));
        f.context.rollback();
    }) << true;
}

// Written, the text handed over last is what the poem holds: the views take it as typed, and the
// stored values are not read, until the poem's text changes otherwise.
void tst_StoredRichText::keepsTheWrittenTextWhileThePoemHoldsIt()
{
    QFETCH(Change, change);
    QFETCH(bool, held);
    Fixture f;
    StoredRichText stored;
    RichTextDocument typed;
    QTextCursor(&typed).insertText(QStringLiteral("Abend!"));
    const auto handOver = [&] {
        const quint64 handover = stored.nextHandover();
        f.context.writeTextInBackground(
            f.poem, QDateTime::currentDateTimeUtc(),
            [] {
                return PoemTextWriter::Text{QStringLiteral("Abend!"), QByteArray("getippt")};
            },
            &f.context,
            [&, handover](const ManagedObjectContext::TextWrite& result, const std::function<void()>& apply) {
                stored.written(f.poem, handover, result.text.plainText, result.text.richTextData);
                apply();
            });
        stored.handedOver(f.poem, RichTextSnapshot::of(typed));
    };
    handOver();
    const std::optional<TypedText> handed = stored.typedText(f.poem);
    QVERIFY(handed);
    f.context.finishBackgroundWrites();
    QVERIFY(!f.context.isWritingText(f.poem));
    QCOMPARE(f.poem->text(), QStringLiteral("Abend!"));

    // Another program's bytes behind the context: whoever reads the store sees them.
    f.changeStoreBehindTheContext("anders");
    QVERIFY(stored.typedText(f.poem));
    QCOMPARE(stored.typedText(f.poem)->handover, handed->handover);
    QCOMPARE(stored.of(f.poem), QByteArray("getippt"));

    change(f);
    if (held) {
        QVERIFY(stored.typedText(f.poem));
        QCOMPARE(stored.of(f.poem), QByteArray("getippt"));
    } else {
        QCOMPARE(stored.typedText(f.poem), std::nullopt);
        QCOMPARE(stored.of(f.poem), QByteArray("anders"));
    }

    // The pane says the text may have changed otherwise: the poem's values tell.
    stored.textChangedOtherwise();
    QCOMPARE(stored.typedText(f.poem), std::nullopt);
    QCOMPARE(stored.of(f.poem), QByteArray("anders"));

    // The write of an earlier handover, a later one on its way: not what the poem will hold.
    handOver();
    const quint64 earlier = stored.nextHandover() - 1;
    handOver();
    stored.written(f.poem, earlier, QStringLiteral("Abend!"), QByteArray("früher"));
    f.context.finishBackgroundWrites();
    QCOMPARE(stored.typedText(f.poem)->handover, earlier + 1);
}

// A read of the stored rich text for a text made off the window's thread: one for the poem until
// it changes, run on another thread, and what it read is kept.
void tst_StoredRichText::readsTheStoreOffTheWindowsThreadOnce()
{
    Fixture f;
    Poem* other = f.savedOther();
    StoredRichText stored;
    const std::shared_ptr<StoredRichTextRead> read = stored.read(f.poem);
    QVERIFY(read);
    QCOMPARE(stored.read(f.poem), read);
    QCOMPARE(read->result(), std::nullopt);
    std::optional<QByteArray> bytes;
    std::thread([&] { bytes = read->bytes(); }).join();
    QCOMPARE(bytes, QByteArray("gespeichert"));

    // Kept: asked again, the store is not read again, and no read is needed.
    f.changeStoreBehindTheContext("anders");
    QCOMPARE(read->bytes(), QByteArray("gespeichert"));
    QCOMPARE(stored.of(f.poem), QByteArray("gespeichert"));
    QCOMPARE(stored.read(f.poem), nullptr);

    // Changed, the poem gets a read of its own again; another poem one of its own.
    f.poem->setTitle(QStringLiteral("Nacht"));
    f.context.save();
    const std::shared_ptr<StoredRichTextRead> again = stored.read(f.poem);
    QVERIFY(again && again != read);
    QCOMPARE(again->bytes(), QByteArray("anders"));
    const std::shared_ptr<StoredRichTextRead> ofOther = stored.read(other);
    QVERIFY(ofOther && ofOther != again);
    QCOMPARE(ofOther->bytes(), QByteArray("anders"));

    // A new value waiting to be saved is at hand: nothing to read.
    f.poem->setRichTextData(QByteArray("neu"));
    QCOMPARE(stored.read(f.poem), nullptr);
    QCOMPARE(stored.of(f.poem), QByteArray("neu"));
}

QTEST_MAIN(tst_StoredRichText)
#include "tst_StoredRichText.moc"
