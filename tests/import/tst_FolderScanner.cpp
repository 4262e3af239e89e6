/*
 * Checks FolderScanner::collectFiles against a fresh tree for each test. init makes a canonical
 * folder "Auswahl" inside a new temporary directory, and each test fills it with files, links, a
 * FIFO or odd names. The returned absolute paths are then turned into sorted relative ones and
 * compared with what must be found. Together the tests pin down these rules: suffixes match
 * regardless of case, hidden entries are passed over, and a folder whose name matches is listed
 * before its contents. Links count only when they stay inside and add no second entry. Names that
 * are not UTF-8 still appear, and a missing path or a file path yields nothing.
 */
#include "import/FolderScanner.h"
#include "support/TestFiles.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QVERIFY returns only from this helper, so a failed write marks the test failed while the caller
// goes on.
void makeFile(const QString& path)
{
    QVERIFY(TestFiles::write(path, "x"));
}

// The collected paths relative to `base`, sorted (the walk's order is the file system's).
QStringList relative(const QStringList& paths, const QString& base)
{
    QStringList list;
    for (const QString& path : paths) {
        // The slash keeps a sibling such as "AuswahlX" from passing as inside; any outside path
        // turns the whole result into one marker entry, so the comparison fails and shows that
        // path.
        if (!path.startsWith(base + u'/'))
            return {QStringLiteral("outside: ") + path};
        list << path.mid(base.size() + 1);
    }
    list.sort();
    return list;
}

// Lowercase only: "Gedicht.PDF" being found shows the suffix is compared without case.
const QSet<QString> textTypes{QStringLiteral("pdf"), QStringLiteral("docx")};

} // namespace

class FolderScannerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void collectsWantedFilesEverywhere();
    void linksNeverLeadOutside();
    void oneEntryPerRealFile();
    void namesThatAreNoUtf8AreListed();
    void folderReachedThroughLink();
    void emptyAndMissingFolders();

private:
    // Replaced in every init, which destroys the previous temporary directory and with it the last
    // test's tree.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
};

void FolderScannerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Canonical, because the scanner answers with real paths (see folderReachedThroughLink), and
    // the startsWith check in relative() must agree with them even when the temporary directory
    // lies behind a link.
    m_base = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/Auswahl");
    QVERIFY(QDir().mkpath(m_base));
}

void FolderScannerTest::collectsWantedFilesEverywhere()
{
    // Covers an upper-case suffix, blanks and non-ASCII names, no dot, a trailing dot, a name
    // equal to a type, hidden files and folders at several depths, and a folder named like a
    // wanted file.
    for (const char* name : {"Gedicht.PDF", "Herbst Lied.docx", "Grüße – aus Wien (v2).docx", "名前.pdf", "notes.txt",
                             "ohne Endung", "Punkt am Ende.", "pdf", ".versteckt.pdf", ".Ordner/innen.pdf",
                             "Unter/tief/Abend.pdf", "Unter/.tief/x.docx", "Mappe.pdf/innen.docx"}) {
        makeFile(m_base + u'/' + QString::fromUtf8(name));
    }
    const QStringList found = FolderScanner::collectFiles(m_base, textTypes);
    QCOMPARE(relative(found, m_base),
             (QStringList{QStringLiteral("Gedicht.PDF"), QStringLiteral("Grüße – aus Wien (v2).docx"),
                          QStringLiteral("Herbst Lied.docx"), QStringLiteral("Mappe.pdf"), QStringLiteral("Mappe.pdf/innen.docx"),
                          QStringLiteral("Unter/tief/Abend.pdf"), QStringLiteral("名前.pdf")}));
    // A folder comes before its contents.
    QVERIFY(found.indexOf(m_base + QStringLiteral("/Mappe.pdf"))
            < found.indexOf(m_base + QStringLiteral("/Mappe.pdf/innen.docx")));

    // With other types the same tree gives nothing, so "Mappe.pdf" is listed for its name, not for
    // being a folder.
    const QStringList pictures = FolderScanner::collectFiles(m_base, {QStringLiteral("png"), QStringLiteral("jpg")});
    QVERIFY(pictures.isEmpty());
}

void FolderScannerTest::linksNeverLeadOutside()
{
    // A sibling of the base inside the same temporary directory, so every link to it leads out of
    // the base.
    const QString outside = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/Fremd");
    makeFile(outside + QStringLiteral("/geheim.pdf"));
    makeFile(m_base + QStringLiteral("/Echt.pdf"));
    makeFile(m_base + QStringLiteral("/Sub/Tief.docx"));
    QVERIFY(QFile::link(m_base + QStringLiteral("/Echt.pdf"), m_base + QStringLiteral("/Verweis.pdf")));
    QVERIFY(QFile::link(outside + QStringLiteral("/geheim.pdf"), m_base + QStringLiteral("/Fremd.pdf")));
    QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), m_base + QStringLiteral("/System.pdf")));
    QVERIFY(QFile::link(outside, m_base + QStringLiteral("/FremderOrdner")));
    QVERIFY(QFile::link(outside, m_base + QStringLiteral("/FremderOrdner.pdf")));
    // A link back to an inside folder: following it would repeat Sub/Tief.docx or walk in a loop.
    QVERIFY(QFile::link(m_base + QStringLiteral("/Sub"), m_base + QStringLiteral("/Schleife")));
    QVERIFY(QFile::link(m_base + QStringLiteral("/fehlt.pdf"), m_base + QStringLiteral("/Kaputt.pdf")));

    // The link to a file inside is that file again: one entry for it.
    QCOMPARE(relative(FolderScanner::collectFiles(m_base, textTypes), m_base),
             (QStringList{QStringLiteral("Echt.pdf"), QStringLiteral("Sub/Tief.docx")}));
}

void FolderScannerTest::oneEntryPerRealFile()
{
    makeFile(m_base + QStringLiteral("/Echt.pdf"));
    makeFile(m_base + QStringLiteral("/.versteckt/Innen.docx"));
    makeFile(m_base + QStringLiteral("/Sub/Tief.docx"));
    // Links that come before and after the file in the walk, a link to a link, two links to
    // one file inside a hidden folder (which is then listed once, through the first link).
    QVERIFY(QFile::link(m_base + QStringLiteral("/Echt.pdf"), m_base + QStringLiteral("/A-Verweis.pdf")));
    // Z-Verweis inside Sub, A-Verweis at the top and Kette through A-Verweis all end at Echt.pdf.
    QVERIFY(QFile::link(m_base + QStringLiteral("/Echt.pdf"), m_base + QStringLiteral("/Sub/Z-Verweis.pdf")));
    QVERIFY(QFile::link(m_base + QStringLiteral("/A-Verweis.pdf"), m_base + QStringLiteral("/Kette.pdf")));
    // A relative target, resolved from the link's own folder.
    QVERIFY(QFile::link(QStringLiteral("../Sub/Tief.docx"), m_base + QStringLiteral("/Sub/Relativ.docx")));
    QVERIFY(QFile::link(m_base + QStringLiteral("/.versteckt/Innen.docx"), m_base + QStringLiteral("/Innen1.docx")));
    QVERIFY(QFile::link(m_base + QStringLiteral("/.versteckt/Innen.docx"), m_base + QStringLiteral("/Innen2.docx")));
    const QStringList found = relative(FolderScanner::collectFiles(m_base, textTypes), m_base);
    // Echt.pdf, Sub/Tief.docx and one of Innen1/Innen2: the hidden folder is not walked, so its
    // file is reached only through those links.
    QCOMPARE(found.size(), 3);
    QVERIFY(found.contains(QStringLiteral("Echt.pdf")));
    QVERIFY(found.contains(QStringLiteral("Sub/Tief.docx")));
    // != acts as exclusive or: exactly one of the two links is listed.
    QVERIFY(found.contains(QStringLiteral("Innen1.docx")) != found.contains(QStringLiteral("Innen2.docx")));
}

void FolderScannerTest::namesThatAreNoUtf8AreListed()
{
    // Neither a FIFO nor anything else that is no file or folder is ever listed.
    QCOMPARE(::mkfifo(QFile::encodeName(m_base + QStringLiteral("/Rohr.pdf")).constData(), 0600), 0);
    makeFile(m_base + QStringLiteral("/Gut.pdf"));
    // Bytes 0xFF 0xFE are not valid UTF-8, so the file is made through open() on raw bytes, which
    // a QString path could not carry.
    const QByteArray native = QFile::encodeName(m_base) + "/Lied \xff\xfe.docx";
    {
        const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(descriptor >= 0);
        ::close(descriptor);
    }
    const QStringList found = relative(FolderScanner::collectFiles(m_base, textTypes), m_base);
    ::unlink(native.constData()); // Qt's own removal would pass over it
    // Listed (its name shown as far as it can be), so that reading it fails like that of any
    // unreadable file and the report names it.
    QCOMPARE(found, (QStringList{QStringLiteral("Gut.pdf"), QStringLiteral("Lied \uFFFD\uFFFD.docx")}));
    // Each bad byte shows as U+FFFD, and that shown name refers to no file on disk.
    QVERIFY(!QFileInfo::exists(m_base + QStringLiteral("/Lied \uFFFD\uFFFD.docx")));
}

void FolderScannerTest::folderReachedThroughLink()
{
    makeFile(m_base + QStringLiteral("/a/Lied.pdf"));
    const QString viaLink = m_dir->path() + QStringLiteral("/Abkürzung");
    QVERIFY(QFile::link(m_base, viaLink));
    // Reached through a link and with "." and "a/.." in the path, the result is still given under
    // the real base.
    const QStringList found = FolderScanner::collectFiles(viaLink + QStringLiteral("/./a/.."), textTypes);
    QCOMPARE(found, QStringList{m_base + QStringLiteral("/a/Lied.pdf")});
}

void FolderScannerTest::emptyAndMissingFolders()
{
    // A folder with only unwanted files, a missing path and a path to a plain file all give an
    // empty list.
    makeFile(m_base + QStringLiteral("/nur.txt"));
    QVERIFY(FolderScanner::collectFiles(m_base, textTypes).isEmpty());
    QVERIFY(FolderScanner::collectFiles(m_base + QStringLiteral("/gibt es nicht"), textTypes).isEmpty());
    QVERIFY(FolderScanner::collectFiles(m_base + QStringLiteral("/nur.txt"), textTypes).isEmpty());
}

QTEST_GUILESS_MAIN(FolderScannerTest)
#include "tst_FolderScanner.moc"
