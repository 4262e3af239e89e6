// Copy and paste under X11, where every selection also replaces the selection clipboard: what
// Ctrl+C copied is what Ctrl+V pastes, pictures with their bytes, whatever was selected since,
// and what another program pastes of a long copy. The test starts an X server of its own
// (Xvfb) and runs on it; without Xvfb it is skipped. Started with --print-clipboard <html file>
// <text file>, the program is that other program: it writes the clipboard's HTML and plain text
// to the files.

#include "RichPoemTextViewSupport.h"
#include "app/PoemRichText.h"
#include "editor/CopiedPoemText.h"
#include "editor/RichPoemTextView.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "support/KeyboardInput.h"
#include "support/RichTextTesting.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int pictureCount(const QTextDocument& document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
    }
    return count;
}

// An editor of its own on screen with the keyboard, writing its text back to `stored`.
std::unique_ptr<RichPoemTextView> editorOnScreen(QString& stored)
{
    RichPoemTextView::Bindings bindings;
    bindings.plainText = [&stored] { return stored; };
    bindings.write = [&stored](const QString& plain, const QByteArray&) { stored = plain; };
    auto view = std::make_unique<RichPoemTextView>(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    view->resize(600, 400);
    view->show();
    view->activateWindow();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qWarning("the editor did not come on screen");
    view->setFocus();
    return view;
}

// 1,500 lines pasted with Ctrl+V into `view`, all of them in when this returns; the lines.
QString pasteLongText(RichPoemTextView& view)
{
    QStringList lines;
    for (int i = 1; i <= 1500; ++i)
        lines << QStringLiteral("Zeile %1 über den Wäldern").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    if (!QTest::qWaitFor([&view] { return !view.isPasting() && !view.isBusy(); }, 60000))
        qWarning("the lines did not go in");
    return text;
}

// The looks of a text's runs of words (font, size, weight, colours), whatever their words.
QSet<QString> runLooks(const QTextDocument& document)
{
    QSet<QString> looks;
    for (const QString& line : describeRichText(document)) {
        const QString look = line.mid(line.lastIndexOf(QLatin1Char('"')) + 1);
        if (line.startsWith(QLatin1String("  \"")) && look.startsWith(QLatin1String(" font=")))
            looks.insert(look);
    }
    return looks;
}

// An X server for this test program alone: Xvfb picks a free display and names it.
class OwnXServer {
public:
    OwnXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        int fds[2];
        if (xvfb.isEmpty() || pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const QByteArray program = xvfb.toLocal8Bit();
            const QByteArray fd = QByteArray::number(fds[1]);
            execl(program.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        QByteArray display;
        char c;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            display.append(c);
        ::close(fds[0]);
        if (display.isEmpty()) {
            stop();
            return;
        }
        qputenv("DISPLAY", ":" + display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~OwnXServer() { stop(); }

private:
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
};

} // namespace

class tst_CopiedPoemText : public QObject {
    Q_OBJECT

private slots:
    void copyPastesWhatWasCopiedWhateverIsSelectedSince();
    void aLongCopyReachesAnotherProgramAndThisOne();
    void aLongSelectionIsMadeBeforeAnotherProgramAsks();
    void aLongTextLoadedWhileLockedIsCopiedAside();
};

// Ctrl+A, Ctrl+C over a text with a picture; at the end a letter typed and selected to be
// replaced (which, on X11, is the selection clipboard's new content), Ctrl+V: the copy goes in,
// its picture too, and the poem stores both pictures with their bytes.
void tst_CopiedPoemText::copyPastesWhatWasCopiedWhateverIsSelectedSince()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("no X server with a selection clipboard (Xvfb is not installed)");
    std::optional<QByteArray> storedRich;
    QString storedPlain;
    RichPoemTextView::Bindings bindings;
    bindings.richTextData = [&storedRich] { return storedRich; };
    bindings.plainText = [&storedPlain] { return storedPlain; };
    bindings.write = [&](const QString& plain, const QByteArray& rich) {
        storedPlain = plain;
        storedRich = rich;
    };
    RichPoemTextView view(bindings, true, QString(), RichPoemTextView::EditorAppearance::standard);
    view.resize(600, 400);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();

    KeyboardInput::typeInto(&view, QStringLiteral("Bild "));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    auto* picture = new QMimeData;
    picture->setImageData(image);
    QApplication::clipboard()->setMimeData(picture);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    KeyboardInput::typeInto(&view, QStringLiteral(" Ende"));
    QCOMPARE(pictureCount(*view.document()), 1);

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::typeInto(&view, QStringLiteral("x"));
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    // The selection has reached the X11 selection clipboard, not the one Ctrl+V reads.
    QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("x"));
    QVERIFY(QApplication::clipboard()->text(QClipboard::Clipboard).startsWith(QStringLiteral("Bild ")));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(pictureCount(*view.document()), 2);
    const QString pictureChar(QChar::ObjectReplacementCharacter);
    // A picture stands on a paragraph of its own.
    QCOMPARE(storedPlain, "Bild \n" + pictureChar + "\n EndeBild \n" + pictureChar + "\n Ende");
    QVERIFY(storedRich);
    const std::unique_ptr<QTextDocument> reopened = PoemRichText::decode(*storedRich);
    QVERIFY(reopened);
    QCOMPARE(pictureCount(*reopened), 2);
    QCOMPARE(RichPoemTextView::storedPlainText(*reopened), storedPlain);
}

// Ctrl+A, Ctrl+C over 1,500 lines: another program pastes the HTML and the words that a copy
// made at once carries, and Ctrl+V at the end puts the lines in a second time.
void tst_CopiedPoemText::aLongCopyReachesAnotherProgramAndThisOne()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("no X server with a selection clipboard (Xvfb is not installed)");
    QString storedPlain;
    const std::unique_ptr<RichPoemTextView> shown = editorOnScreen(storedPlain);
    RichPoemTextView& view = *shown;
    const QString text = pasteLongText(view);
    KeyboardInput::typeInto(&view, QStringLiteral(" Ende"));
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    const CopiedPoemText atOnce(view.textCursor().selection());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess other;
    other.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--print-clipboard"), folder.filePath(QStringLiteral("html")), folder.filePath(QStringLiteral("text"))});
    QTRY_VERIFY_WITH_TIMEOUT(other.state() == QProcess::NotRunning, 60000);
    QCOMPARE(other.exitCode(), 0);
    QFile html(folder.filePath(QStringLiteral("html")));
    QFile words(folder.filePath(QStringLiteral("text")));
    QVERIFY(html.open(QIODevice::ReadOnly) && words.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(words.readAll()), atOnce.text());
    QCOMPARE(QString::fromUtf8(html.readAll()), atOnce.html());

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting() && !view.isBusy(), 60000);
    const QString whole = text + QStringLiteral(" Ende");
    QCOMPARE(storedPlain, whole + whole);
}

// Ctrl+A over 1,500 lines, and nothing else: the selection clipboard's stretch is made on the
// worker pool at once, so that a middle click in another program finds it made rather than
// having it made on the window's thread; it holds the lines.
void tst_CopiedPoemText::aLongSelectionIsMadeBeforeAnotherProgramAsks()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("no X server with a selection clipboard (Xvfb is not installed)");
    QString storedPlain;
    const std::unique_ptr<RichPoemTextView> shown = editorOnScreen(storedPlain);
    RichPoemTextView& view = *shown;
    const QString text = pasteLongText(view);

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTRY_VERIFY(CopiedPoemText::of(QApplication::clipboard()->mimeData(QClipboard::Selection)));
    const CopiedPoemText* selected = CopiedPoemText::of(QApplication::clipboard()->mimeData(QClipboard::Selection));
    QCOMPARE(selected->paragraphCount(), 1500);
    QTRY_VERIFY_WITH_TIMEOUT(selected->isMade(), 60000);
    QCOMPARE(selected->text(), text);
}

// A long poem loaded while the editor is locked (a file is read for it) is shown in the reading
// look. Unlocked, its text is made anew for editing off the window's thread, with its snapshot;
// Ctrl+A, Ctrl+C makes the copy aside from that snapshot, and pasted at the end (Ctrl+V) the copy
// carries the poem's own look: the poem holds its text twice, in its own fonts and colours.
void tst_CopiedPoemText::aLongTextLoadedWhileLockedIsCopiedAside()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("no X server with a selection clipboard (Xvfb is not installed)");
    using namespace RichPoemTextViewSupport;
    const std::unique_ptr<QTextDocument> text = longRichText(QStringLiteral("Abend"));
    Stored stored{PoemRichText::encode(*text), RichPoemTextView::storedPlainText(*text)};
    const QString plain = stored.plain;
    const QSet<QString> ownLooks = runLooks(*PoemRichText::decode(*stored.rich));
    const std::unique_ptr<RichPoemTextView> view = makeView(stored, false);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 60000);

    view->applyInputs(true, QString(), RichPoemTextView::EditorAppearance::standard);
    QVERIFY(view->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 60000);
    view->setFocus();
    KeyboardInput::press(Qt::Key_A, Qt::ControlModifier);
    KeyboardInput::press(Qt::Key_C, Qt::ControlModifier);
    const CopiedPoemText* copied = CopiedPoemText::of(QApplication::clipboard()->mimeData(QClipboard::Clipboard));
    QVERIFY(copied);
    QCOMPARE(copied->paragraphCount(), text->blockCount());
    QTRY_VERIFY_WITH_TIMEOUT(copied->isMade(), 60000);
    QCOMPARE(copied->text(), QString(plain).remove(QChar::ObjectReplacementCharacter));

    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::press(Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isPasting() && !view->isBusy(), 60000);
    QCOMPARE(stored.plain, plain + plain);
    QCOMPARE(runLooks(*PoemRichText::decode(*stored.rich)), ownLooks);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--print-clipboard") == 0) {
        QGuiApplication other(argc, argv);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QFile html(QString::fromLocal8Bit(argv[2]));
        QFile words(QString::fromLocal8Bit(argv[3]));
        if (!data || !html.open(QIODevice::WriteOnly) || !words.open(QIODevice::WriteOnly))
            return 1;
        html.write(data->html().toUtf8());
        words.write(data->text().toUtf8());
        return 0;
    }
    const OwnXServer server;
    QApplication app(argc, argv);
    tst_CopiedPoemText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CopiedPoemText.moc"
