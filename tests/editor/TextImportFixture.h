#pragma once

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/PoemDetailView.h"
#include "editor/RecordingPanels.h"
#include "import/ExtractionWorkerPool.h"
#include "import/ImportUndoStore.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

// The poem, pane and stand-in extraction workers the tests of a poem's text import share.

inline const QString fixtures = QStringLiteral(QUILL_TEST_DATA "/extract/");

inline QByteArray richBytes(const QString& text)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(text, bold);
    return PoemRichText::encode(document);
}

// A store with one poem that has text and rich text, its pane with the callbacks recorded in
// order, and a folder holding the files to import under the names the user sees.
struct Fixture {
    QTemporaryDir dir;
    QString storePath = dir.filePath(QStringLiteral("quillStead.sqlite"));
    PersistenceController controller{storePath};
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    QUuid id = QUuid::createUuid();
    QByteArray oldRich = richBytes(QStringLiteral("Alter Text"));
    QDateTime oldUpdatedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    QStringList calls;
    std::unique_ptr<PoemDetailView> pane;
    RecordingPanels& panels = RecordingPanels::install();

    explicit Fixture(bool withId = true)
    {
        if (withId)
            poem->setId(id);
        poem->setTitle(QStringLiteral("Herbst"));
        poem->setText(QStringLiteral("Alter Text"));
        poem->setRichTextData(oldRich);
        poem->setUpdatedAt(oldUpdatedAt);
        context.save();
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        inputs.onTextImportUndoChanged = [this] { calls << QStringLiteral("undo:") + status(); };
        inputs.onPoemChanged = [this] { calls << QStringLiteral("list:") + status(); };
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->setEditing(true);
    }

    QString status() const { return pane->importStatus().value_or(QString()); }

    QString file(const QString& fixture, const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(fixtures + fixture, path))
            qFatal("fixture missing: %s", qPrintable(fixture));
        return path;
    }

    // Chooses the file in the panel and answers the confirmation, through the header bar, and
    // waits while the file is read: the import ends with its status text.
    void importThroughHeader(const QString& path, std::optional<int> answer = 0)
    {
        panels.paths << path;
        if (answer)
            panels.buttons << *answer;
        pane->headerBar()->importTextButton()->click();
        QVERIFY(QTest::qWaitFor([this] { return pane->importStatus().has_value(); }, 30000));
    }

    void expectUnchanged() const
    {
        QCOMPARE(poem->text(), QStringLiteral("Alter Text"));
        QCOMPARE(poem->richTextData(), oldRich);
        QCOMPARE(poem->updatedAt(), oldUpdatedAt);
        QVERIFY(!context.hasChanges());
        QVERIFY(calls.isEmpty());
        QVERIFY(pane->isEditing());
    }
};

inline const ImportUndoItem earlierItem{QUuid::createUuid(), QStringLiteral("Früher"), QStringLiteral("früherer Text"),
                                        std::nullopt};

inline const QString realWorker = QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract");

// A stand-in for the worker program: a shell script that notes its process id, then runs
// `body`.
inline QString standInWorker(const QTemporaryDir& bin, const QByteArray& body)
{
    const QString path = bin.filePath(QStringLiteral("worker"));
    TestFiles::write(path, "#!/bin/sh\necho $$ >> '" + bin.filePath(QStringLiteral("pids")).toUtf8() + "'\n" + body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline bool processAlive(const QByteArray& pid)
{
    // kill() with 0 would ask about the whole process group.
    const int id = pid.toInt();
    if (id <= 0)
        qFatal("not a worker's pid: '%s'", pid.constData());
    return ::kill(id, 0) == 0;
}

// A pane on screen, editing, whose import reads its file slowly: the worker starts `delay`
// seconds late.
struct SlowRead {
    QTemporaryDir bin;
    Fixture f;
    QStringList windowStatus;
    std::function<void(const QString&)> importEnded;

    explicit SlowRead(int delay = 3)
    {
        ExtractionWorkerPool::setWorkerProgram(
            standInWorker(bin, "sleep " + QByteArray::number(delay) + "\nexec '" + realWorker.toUtf8() + "'"));
        f.pane.reset();
        PoemDetailPane::Inputs inputs;
        inputs.poem = f.poem;
        inputs.onTextImportUndoChanged = [this] { f.calls << QStringLiteral("undo:") + f.status(); };
        inputs.onPoemChanged = [this] { f.calls << QStringLiteral("list:") + f.status(); };
        inputs.onStatus = [this](const QString& status) { windowStatus << status; };
        inputs.onTextImportEnded = [this](const QString& status) {
            if (importEnded)
                importEnded(status);
        };
        f.pane = std::make_unique<PoemDetailView>(inputs);
        f.pane->resize(1000, 800);
        f.pane->show();
        if (!QTest::qWaitForWindowExposed(f.pane.get()))
            qFatal("pane not shown");
        f.pane->setEditing(true);
    }

    // Starts the import of a DOCX through the header bar, answering the question with yes.
    void start()
    {
        f.panels.paths << f.file(QStringLiteral("kurzes_gedicht.docx"), QStringLiteral("Herbst.docx"));
        f.panels.buttons << 0;
        f.pane->headerBar()->importTextButton()->click();
    }

    QList<QByteArray> workers() const { return TestFiles::read(bin.filePath(QStringLiteral("pids"))).trimmed().split('\n'); }
    // The worker has started and written its pid (the file exists before its line is in it).
    bool workerStarted() const { return TestFiles::read(bin.filePath(QStringLiteral("pids"))).endsWith('\n'); }
};
