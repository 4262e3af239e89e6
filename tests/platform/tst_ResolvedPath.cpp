/*
 * Tests ResolvedPath against a tree built once in a temporary folder. resolve must follow every
 * link it can reach, even on paths whose last parts do not exist, and keep the missing names as
 * given. isInside must judge containment by those resolved paths, so links and .. steps that lead
 * out of the folder count as outside.
 */
#include "platform/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A chosen folder "Wahl" reached through the link "Verweis", a folder "Fremd" beside it, and
// links inside the chosen folder that lead out of it.
class ResolvedPathTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void isInside_data();
    void isInside();

private:
    // Builds paths below the temporary folder as written, without resolving any links in it.
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QTemporaryDir m_dir;
    QString m_root; // the temporary folder with its own links resolved
};

void ResolvedPathTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The temporary folder itself may sit behind a link, so expected results are built on its
    // canonical path.
    m_root = QDir(m_dir.path()).canonicalPath();
    QVERIFY(QDir().mkpath(path("Wahl/Unter")));
    QVERIFY(QDir().mkpath(path("Fremd")));
    QFile(path("Wahl/da.docx")).open(QIODevice::WriteOnly);
    QFile(path("Fremd/fremd.docx")).open(QIODevice::WriteOnly);
    // QFile::link takes the target first and then the link name: Verweis points at Wahl, and
    // hinaus at Fremd.
    QVERIFY(QFile::link(path("Wahl"), path("Verweis")));
    QVERIFY(QFile::link(path("Fremd"), path("Wahl/hinaus")));
    // Both targets are missing, so these links dangle: ins-leere leads out of Wahl, while
    // innen-leer stays within it.
    QVERIFY(QFile::link(path("Fremd/weg.docx"), path("Wahl/ins-leere.docx")));
    QVERIFY(QFile::link(path("Wahl/fehlt.docx"), path("Wahl/innen-leer.docx")));
}

void ResolvedPathTest::resolve_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("resolved"); // below the resolved temporary folder
    QTest::newRow("existing file through the folder's link") << "Verweis/da.docx"
                                                             << "Wahl/da.docx";
    // The file does not exist, yet the existing prefix is still resolved through the link and the
    // missing name is kept.
    QTest::newRow("gone file through the folder's link") << "Verweis/weg.docx"
                                                         << "Wahl/weg.docx";
    QTest::newRow("gone folder and file") << "Verweis/Alt/Neu/weg.docx"
                                          << "Wahl/Alt/Neu/weg.docx";
    // The link hinaus is still followed even though the name after it is missing, so the result
    // lands in Fremd.
    QTest::newRow("gone file behind a link out of the folder") << "Verweis/hinaus/weg.docx"
                                                               << "Fremd/weg.docx";
    QTest::newRow("link to a gone file outside") << "Verweis/ins-leere.docx"
                                                 << "Fremd/weg.docx";
    QTest::newRow("link to a gone file inside") << "Verweis/innen-leer.docx"
                                                << "Wahl/fehlt.docx";
    // The .. step is applied after Unter is reached, giving Wahl/da.docx.
    QTest::newRow("parent step") << "Verweis/Unter/../da.docx"
                                 << "Wahl/da.docx";
}

void ResolvedPathTest::resolve()
{
    QFETCH(QString, relative);
    QFETCH(QString, resolved);
    QCOMPARE(ResolvedPath::resolve(path(relative)), m_root + QLatin1Char('/') + resolved);
}

void ResolvedPathTest::isInside_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("inside");
    QTest::newRow("existing file") << "Verweis/da.docx" << true;
    QTest::newRow("gone file") << "Verweis/weg.docx" << true;
    QTest::newRow("gone file in a gone subfolder") << "Verweis/Alt/weg.docx" << true;
    // The folder does not count as inside itself.
    QTest::newRow("the folder itself") << "Verweis" << false;
    QTest::newRow("parent step out") << "Verweis/../Fremd/fremd.docx" << false;
    QTest::newRow("link out of the folder") << "Verweis/hinaus/fremd.docx" << false;
    QTest::newRow("gone file behind a link out") << "Verweis/hinaus/weg.docx" << false;
    QTest::newRow("link to a gone file outside") << "Verweis/ins-leere.docx" << false;
    QTest::newRow("link to a gone file inside") << "Verweis/innen-leer.docx" << true;
    // Wahlkampf begins with the letters of Wahl, the folder Verweis resolves to, so containment
    // must compare whole path parts, not a string prefix.
    QTest::newRow("name that starts like the folder") << "Wahlkampf/x.docx" << false;
}

void ResolvedPathTest::isInside()
{
    QFETCH(QString, relative);
    QFETCH(bool, inside);
    QCOMPARE(ResolvedPath::isInside(path(relative), path("Verweis")), inside);
    // A folder that does not exist contains nothing, whatever the path.
    QCOMPARE(ResolvedPath::isInside(path(relative), path("nirgends")), false);
}

QTEST_MAIN(ResolvedPathTest)
#include "tst_ResolvedPath.moc"
