// Copy and paste under X11, where every selection also replaces the selection clipboard: what
// Ctrl+C copied is what Ctrl+V pastes, pictures with their bytes, whatever was selected since.
// The test starts an X server of its own (Xvfb) and runs on it; without Xvfb it is skipped.

#include "app/PoemRichText.h"
#include "editor/CopiedPoemText.h"
#include "editor/RichPoemTextView.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "support/KeyboardInput.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>

#include <csignal>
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

int main(int argc, char** argv)
{
    const OwnXServer server;
    QApplication app(argc, argv);
    tst_CopiedPoemText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CopiedPoemText.moc"
