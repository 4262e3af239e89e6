#include "app/StoreCheckpointer.h"
#include "platform/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The second connection of a store's checkpoints: refused, so that the store keeps SQLite's
// checkpoint within the commit, when it cannot be had.
class StoreCheckpointerTest : public QObject {
    Q_OBJECT
private slots:
    void aFileThatIsNoDatabaseIsRefused_data();
    void aFileThatIsNoDatabaseIsRefused();
};

void StoreCheckpointerTest::aFileThatIsNoDatabaseIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing folder") << QStringLiteral("fehlt/quillStead.sqlite") << QByteArray();
    QTest::newRow("no database") << QStringLiteral("quillStead.sqlite") << QByteArray(8192, 'x');
}

void StoreCheckpointerTest::aFileThatIsNoDatabaseIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY_THROWS_EXCEPTION(quill::Error, StoreCheckpointer{path});
}

QTEST_GUILESS_MAIN(StoreCheckpointerTest)
#include "tst_StoreCheckpointer.moc"
