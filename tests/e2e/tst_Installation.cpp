// `cmake --install` into a temporary folder, as a person installs the program: the program and
// its extraction helper side by side, the desktop entry and the icon where desktops look; the
// installed helper extracts a document, and the installed program starts, shows its window
// (it answers the request of a second start) and ends cleanly when asked to.

#include "app/SingleInstance.h"
#include "import/ExtractionFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The environment of a person's first start: an empty home and no display.
QProcessEnvironment freshHome(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

class InstallationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void programAndHelperLieTogether();
    void desktopEntryAndIcon();
    void installedHelperExtracts();
    void installedProgramStartsAndEnds();

private:
    QTemporaryDir m_prefix;
    QString bin(const QString& name) const { return m_prefix.filePath(QStringLiteral("bin/") + name); }
};

void InstallationTest::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QUILL_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(QUILL_BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void InstallationTest::programAndHelperLieTogether()
{
    for (const QString& name : {QStringLiteral("quillStead"), QStringLiteral("quillStead-extract")}) {
        const QFileInfo program(bin(name));
        QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
    }
}

void InstallationTest::desktopEntryAndIcon()
{
    const QString entryPath = m_prefix.filePath(QStringLiteral("share/applications/quillStead.desktop"));
    QVERIFY(QFileInfo(entryPath).isFile());
    QSettings entry(entryPath, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("quillStead"));
    QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("quillStead"));
    QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("quillStead"));

    const QByteArray icon = readAll(m_prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/quillStead.svg")));
    QVERIFY(icon.contains("<svg"));

    // The desktop's own checker, where it is installed.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entryPath});
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }
}

// The helper that the installed program starts from its own folder reads a document.
void InstallationTest::installedHelperExtracts()
{
    QTemporaryDir home;
    QProcess helper;
    helper.setProcessEnvironment(freshHome(home));
    helper.start(bin(QStringLiteral("quillStead-extract")));
    QVERIFY(helper.waitForStarted());
    helper.write(
        ExtractionFrame::frame(ExtractionFrame::encodeRequest(QStringLiteral(QUILL_TEST_DATA "/extract/formatiert.docx"))));
    ExtractionFrame::Reader reader;
    QByteArray payload;
    ExtractionFrame::Reader::State state = ExtractionFrame::Reader::State::needMore;
    while (state == ExtractionFrame::Reader::State::needMore && helper.waitForReadyRead(30000)) {
        reader.append(helper.readAllStandardOutput());
        state = reader.next(payload);
    }
    QCOMPARE(state, ExtractionFrame::Reader::State::frame);
    const std::optional<ExtractionFrame::Response> response = ExtractionFrame::decodeResponse(payload);
    QVERIFY(response);
    QVERIFY2(response->errorDescription.isEmpty(), qPrintable(response->errorDescription));
    QVERIFY(response->text && !response->text->isEmpty());
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 0);
}

void InstallationTest::installedProgramStartsAndEnds()
{
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(freshHome(home));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(bin(QStringLiteral("quillStead")));
    QVERIFY(program.waitForStarted());

    // The running program answers a second start once its window is up and its event loop runs.
    const QString storePath = home.filePath(QStringLiteral("data/quillStead/quillStead.sqlite"));
    QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running || SingleInstance::raiseRunningInstance(storePath, 500), 60000);
    QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
    QVERIFY(QFileInfo(storePath).isFile());

    // A request to end takes the window's close path and ends the program normally.
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    const QByteArray output = program.readAll();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(program.exitCode() == 0, output.constData());
}

QTEST_MAIN(InstallationTest)
#include "tst_Installation.moc"
