#include "SettingsTestFixture.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "platform/Clock.h"
#include "platform/PanelService.h"
#include "settings/PrivacyInfoView.h"
#include "support/FileSizeLimit.h"
#include "support/KeyboardInput.h"
#include "support/RawConnection.h"
#include "support/ReadAloud.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

// The settings' list of categories when it is long: its rows come over several turns of the
// event loop, and what the poet does meanwhile, by mouse or keyboard, holds.
class SettingsCategoryListTest : public QObject {
    Q_OBJECT

private slots:
    void longListWhileItsRowsAreMade_data();
    void longListWhileItsRowsAreMade();
    void keyboardStaysWithTheCategories_data();
    void keyboardStaysWithTheCategories();
};

// A long list opens with its first rows and gets the rest over the next turns of the event
// loop. What the poet does meanwhile holds: a rename, a removal or a new category shows the
// whole new list once, each category once; a name being typed stays in its field with the
// keyboard; a window closed meanwhile takes its unmade rows with it.
void SettingsCategoryListTest::longListWhileItsRowsAreMade_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("added");   // shown afterwards and not before
    QTest::addColumn<QString>("removed"); // shown before and not afterwards
    QTest::newRow("rename") << "rename"
                            << "Anfang"
                            << "Thema 2";
    QTest::newRow("remove") << "remove" << QString() << "Thema 2";
    QTest::newRow("add") << "add"
                         << "Meer" << QString();
    QTest::newRow("typing") << "type" << QString() << QString();
    QTest::newRow("close") << "close" << QString() << QString();
}

void SettingsCategoryListTest::longListWhileItsRowsAreMade()
{
    QFETCH(QString, action);
    QFETCH(QString, added);
    QFETCH(QString, removed);
    SettingsTestFixture fixture;
    const QStringList stored = numberedCategories(3000);
    UserDefaults::setValue(QStringLiteral("poemCategories"), stored);
    Poem* poem = fixture.addPoem(QStringLiteral("Wald"), QStringLiteral("Thema 2"));
    fixture.context().save();
    auto view = fixture.openWindow();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QVERIFY2(view->categorySection()->categoryRowsMade() < stored.size(), "the rows were all made before the poet could act");

    QWidget* row = categoryRow(view.get(), QStringLiteral("Thema 2"));
    QVERIFY(row);
    auto* edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    if (action == u"rename") {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        KeyboardInput::typeInto(edit, added);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else if (action == u"remove") {
        QTest::mouseClick(row->findChild<QToolButton*>(QStringLiteral("removeCategory")), Qt::LeftButton);
    } else if (action == u"add") {
        auto* field = findNamed<QLineEdit>(view.get(), QStringLiteral("newCategoryName"));
        field->setFocus(Qt::TabFocusReason);
        KeyboardInput::typeInto(field, added);
        QTest::mouseClick(findNamed<QPushButton>(view.get(), QStringLiteral("addCategory")), Qt::LeftButton);
    } else if (action == u"type") {
        edit->setFocus(Qt::TabFocusReason);
        edit->end(false);
        KeyboardInput::typeInto(edit, QStringLiteral("er"));
    } else {
        QPointer<QWidget> someRow = row;
        view->close();
        view.reset();
        settle();
        QVERIFY(!someRow);
        QTest::qWait(50); // the turns that would have made the next rows
        QCOMPARE(UserDefaults::stringList(QStringLiteral("poemCategories")), stored);
        return;
    }
    QTRY_COMPARE(view->categorySection()->categoryRowsMade(), view->categorySection()->categories().size());
    settle();

    const QStringList shown = shownCategories(view.get());
    QCOMPARE(shown, view->categorySection()->categories());
    QCOMPARE(shown, AppPreferences::poemCategories());
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    QCOMPARE(shown.size(), stored.size() + (added.isEmpty() ? 0 : 1) - (removed.isEmpty() ? 0 : 1));
    if (!added.isEmpty())
        QVERIFY(shown.contains(added));
    if (!removed.isEmpty())
        QVERIFY(!shown.contains(removed));
    QCOMPARE(poem->category(), action == u"rename" ? added : action == u"remove" ? QString() : QStringLiteral("Thema 2"));
    if (action == u"rename") {
        // The keyboard stays in the renamed row's field.
        QCOMPARE(QApplication::focusWidget(), view->categorySection()->categoryField(added));
    } else if (action == u"type") {
        QCOMPARE(edit->text(), QStringLiteral("Thema 2er"));
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(row->findChild<QPushButton*>(QStringLiteral("renameCategory"))->isEnabled());
    }
}

// A category added, removed or renamed by the keyboard keeps the keyboard in the section, in
// view, at the poet's place however long the list: after a removal on the removed row's
// neighbour, after a rename on the renamed row wherever it sorts. A word typed next never
// lands in the rhyme service below, and a second Space never removes another category.
void SettingsCategoryListTest::keyboardStaysWithTheCategories_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("action"); // "add" adds "Meer", "remove" and "rename" act on `category`
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("renamedTo");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("focusRow"); // the category whose row holds the keyboard; none when empty
    QTest::addColumn<QStringList>("shownAfter");

    QTest::newRow("added") << QStringList{QStringLiteral("Natur")} << "add" << QString() << QString() << "newCategoryName"
                           << QString() << QStringList{QStringLiteral("Meer"), QStringLiteral("Natur")};
    QTest::newRow("last row removed") << QStringList{QStringLiteral("Liebe"), QStringLiteral("Natur")} << "remove"
                                      << "Natur" << QString() << "removeCategory"
                                      << "Liebe" << QStringList{QStringLiteral("Liebe")};
    QTest::newRow("only row removed") << QStringList{QStringLiteral("Natur")} << "remove"
                                      << "Natur" << QString() << "newCategoryName" << QString() << QStringList();
    QTest::newRow("rename that merges into another") << QStringList{QStringLiteral("Liebe"), QStringLiteral("Natur")} << "rename"
                                                     << "Natur"
                                                     << "liebe"
                                                     << "categoryEdit"
                                                     << "Liebe" << QStringList{QStringLiteral("Liebe")};
    // Rows made in blocks: the place lies past the rows made at first.
    const QStringList many = numberedCategories(157);
    QStringList removed = many;
    removed.removeOne(QStringLiteral("Thema 130"));
    QTest::newRow("row past the first hundred removed") << many << "remove"
                                                        << "Thema 130" << QString() << "removeCategory"
                                                        << "Thema 131" << removed;
    QStringList renamed = many;
    renamed[129] = QStringLiteral("Thema 130a");
    QTest::newRow("row past the first hundred renamed") << many << "rename"
                                                        << "Thema 130"
                                                        << "Thema 130a"
                                                        << "categoryEdit"
                                                        << "Thema 130a" << renamed;
    QStringList sorted = many;
    sorted.removeOne(QStringLiteral("Thema 5"));
    sorted.insert(sorted.indexOf(QStringLiteral("Thema 150")) + 1, QStringLiteral("Thema 150a"));
    QTest::newRow("rename that sorts past the first hundred") << many << "rename"
                                                              << "Thema 5"
                                                              << "Thema 150a"
                                                              << "categoryEdit"
                                                              << "Thema 150a" << sorted;
}

void SettingsCategoryListTest::keyboardStaysWithTheCategories()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, action);
    QFETCH(QString, category);
    QFETCH(QString, renamedTo);
    QFETCH(QString, focusAfter);
    QFETCH(QString, focusRow);
    QFETCH(QStringList, shownAfter);

    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("poemCategories"), stored);
    auto view = fixture.openWindow();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QTRY_COMPARE(view->categorySection()->categoryRowsMade(), stored.size());
    const QVariant rhymes = UserDefaults::value(QStringLiteral("defaultRhymeProvider"));

    if (action == u"add") {
        auto* field = findNamed<QLineEdit>(view.get(), QStringLiteral("newCategoryName"));
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QStringLiteral("Meer"));
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("addCategory"));
    } else if (action == u"remove") {
        categoryRow(view.get(), category)
            ->findChild<QToolButton*>(QStringLiteral("removeCategory"))
            ->setFocus(Qt::TabFocusReason);
    } else {
        auto* field = categoryRow(view.get(), category)->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        KeyboardInput::typeInto(field, renamedTo);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("renameCategory"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();

    QTRY_COMPARE(view->categorySection()->categoryRowsMade(), shownAfter.size());
    QCOMPARE(shownCategories(view.get()), shownAfter);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(nameOf(focus), focusAfter);
    if (!focusRow.isEmpty()) {
        QCOMPARE(focus->parentWidget()->property("category").toString(), focusRow);
        auto* scroll = view->findChild<QScrollArea*>();
        QVERIFY(scroll);
        const QRect shown(focus->mapTo(scroll->viewport(), QPoint(0, 0)), focus->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown), "the keyboard's place is out of view");
    }
    QTest::keyClick(focus, Qt::Key_Down);
    settle();
    QCOMPARE(UserDefaults::value(QStringLiteral("defaultRhymeProvider")), rhymes);
    QCOMPARE(AppPreferences::poemCategories(), shownAfter);
}

QTEST_MAIN(SettingsCategoryListTest)
#include "tst_SettingsCategoryList.moc"
