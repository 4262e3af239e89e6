// The poet without a mouse: the program starts on a fresh archive, and by keys alone (every
// key goes to the widget that holds the focus) a new poem is made, titled and written, a word
// of it made bold, and the program quit; the poem is in the store as typed when it opens again.

#include "app/FetchRequest.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "editor/PoemDetailView.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "platform/UserDefaults.h"
#include "widgets/FocusRing.h"

#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "support/KeyboardInput.h"

namespace {

using KeyboardInput::focused;
using KeyboardInput::press;
using KeyboardInput::type;

// The runs of the text that are bold.
QStringList boldRuns(const QTextDocument& document)
{
    QStringList runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                runs << it.fragment().text();
    return runs;
}

} // namespace

class KeyboardOnlyTest : public QObject {
    Q_OBJECT

private slots:
    void writeABoldWordAndQuitByKeys();
};

void KeyboardOnlyTest::writeABoldWordAndQuitByKeys()
{
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    L10n::chooseStartupLanguage();
    FocusRing::install();
    {
        PersistenceController store;
        QuillSteadApplicationDelegate delegate(store.container().viewContext());
        auto window = std::make_unique<ContentView>(store.container().viewContext());
        delegate.watchMainWindow(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const auto pane = [&] { return qobject_cast<PoemDetailView*>(window->detailColumn()->pane()); };

        // Ctrl+N: a new poem, in writer mode, the focus in its title.
        press(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(pane() && pane()->isFocusMode());
        type(QStringLiteral("Abendlied"));
        // Tab on to the text.
        for (int tabs = 0; tabs < 40 && focused() != pane()->editor(); ++tabs)
            press(Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget*>(pane()->editor()));
        type(QStringLiteral("Der Mond ist aufgegangen"));
        // The last word, selected by keys and made bold.
        press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pane()->editor()->textCursor().selectedText(), QStringLiteral("aufgegangen"));
        press(Qt::Key_B, Qt::ControlModifier);

        // Ctrl+Q: the quit path saves and closes the window.
        QSignalSpy terminated(&delegate, &QuillSteadApplicationDelegate::willTerminate);
        press(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(terminated.size(), 1);
        QVERIFY(!window->isVisible());
        QVERIFY(!store.container().viewContext().hasChanges());
        window.reset();
    }

    // Started again: the poem is there as it was typed.
    PersistenceController store;
    const QList<Poem*> poems = store.container().viewContext().fetch(Poem::fetchRequest());
    QCOMPARE(poems.size(), 1);
    Poem* poem = poems.first();
    QCOMPARE(poem->title().value_or(QString()), QStringLiteral("Abendlied"));
    QCOMPARE(poem->text().value_or(QString()), QStringLiteral("Der Mond ist aufgegangen"));
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(poem->richTextData().value_or(QByteArray()));
    QVERIFY(document);
    QCOMPARE(boldRuns(*document), QStringList{QStringLiteral("aufgegangen")});
}

QTEST_MAIN(KeyboardOnlyTest)
#include "tst_KeyboardOnly.moc"
