// The poem list's model under Qt's model tester, fed by the window's controller as the list
// column feeds it, through reloads, selections and a poem moved to the trash.

#include "library/LibraryTestArchive.h"
#include "library/PoemListModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class PoemListModelTest : public QObject {
    Q_OBJECT
private slots:
    void staysConsistentThroughReloadsAndSelection();
};

void PoemListModelTest::staysConsistentThroughReloadsAndSelection()
{
    LibraryTestArchive archive;
    archive.add({.title = QStringLiteral("Abendlied"),
                 .text = QStringLiteral("Der Mond ist aufgegangen"),
                 .category = QStringLiteral("Natur")});
    archive.add({.title = QStringLiteral("Gedicht 2"), .category = QStringLiteral("Stadt")});
    archive.add({.text = QStringLiteral("ohne Titel, mit Text")});
    archive.add({.title = QStringLiteral("Im Papierkorb"), .deletedAt = LibraryTestArchive::base()});
    archive.save();

    LibraryController controller(archive.context());
    PoemListModel model;
    // The tester checks the model's signals and index consistency for the whole test and reports
    // any breach as a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // show copies both the rows and the selected ID into the model, and stateChanged runs it on
    // every controller change.
    const auto show = [&] {
        model.setRows(controller.rows());
        model.setSelectedObjectID(controller.selectedPoemObjectID());
    };
    QObject::connect(&controller, &LibraryController::stateChanged, &model, show);
    // data() with no role reads the display role, so this collects each row's shown title.
    const auto titles = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row).data().toString();
        return out;
    };

    controller.loadInitialState();
    show();
    // Four poems were added, but one has deletedAt set, which leaves three rows.
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(titles().contains(QStringLiteral("(ohne Titel)")));

    // Lowercase "abend" still finds "Abendlied".
    controller.setSearchText(QStringLiteral("abend"));
    QCOMPARE(titles(), QStringList{QStringLiteral("Abendlied")});
    controller.setSearchText(QString());
    controller.selectCategory(QStringLiteral("Stadt"));
    QCOMPARE(titles(), QStringList{QStringLiteral("Gedicht 2")});
    // nullopt clears the category filter, so all three rows come back.
    controller.selectCategory(std::nullopt);
    QCOMPARE(model.rowCount(), 3);

    const ObjectID chosen = controller.rows().at(0).objectID;
    controller.selectPoem(chosen);
    QVERIFY(model.index(model.rowOf(chosen)).data(PoemListModel::IsSelectedRole).toBool());
    // With three rows, the last row is a different poem, so the first poem loses its selected
    // mark.
    controller.selectPoem(controller.rows().at(controller.rows().size() - 1).objectID);
    QVERIFY(!model.index(model.rowOf(chosen)).data(PoemListModel::IsSelectedRole).toBool());

    FetchRequest request;
    request.predicate = [](const Poem& p) { return p.title() == QStringLiteral("Gedicht 2"); };
    // The predicate matches only "Gedicht 2", and moving it to the trash leaves two rows.
    controller.moveToTrash(*archive.context().fetch(request).first());
    show();
    QCOMPARE(model.rowCount(), int(controller.rows().size()));
    QCOMPARE(model.rowCount(), 2);

    // "Gedicht 2" has no text but is in the trash, so the missingText scope must still leave it
    // out.
    controller.selectScope(SidebarScope::missingText);
    QCOMPARE(model.rowCount(), int(controller.rows().size()));
    QVERIFY(!titles().contains(QStringLiteral("Gedicht 2")));
}

QTEST_MAIN(PoemListModelTest)
#include "tst_PoemListModel.moc"
