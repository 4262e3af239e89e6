#pragma once

#include "import/ExtractionBackend.h"
#include "import/ExtractionFrame.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>

class QProcess;

// Extracts files in worker processes of our own ("quillStead-extract" beside the program), at
// most `maximumWorkers` at a time; more requests wait their turn. A worker that answered takes
// the next file. An abandoned file's worker is killed at once, so a document that hangs the
// readers holds no slot and no thread, and its answer never arrives. A worker that crashes,
// exits or answers with anything but well-formed frames (progress, then one answer) fails its
// file only. Main thread only; destroying the pool kills its workers.
class ExtractionWorkerPool : public QObject, public ExtractionBackend {
    Q_OBJECT

public:
    explicit ExtractionWorkerPool(int maximumWorkers, QObject* parent = nullptr);
    ~ExtractionWorkerPool() override;

    // The worker program: the one set last, else "quillStead-extract" beside the program.
    static QString workerProgram();
    static void setWorkerProgram(const QString& path);

    // Starts workers up to the maximum ahead of the first file, so that their start-up
    // overlaps other work.
    void prestart();

    using ExtractionBackend::start;
    Ticket start(const QString& filePath, std::function<void()> working, std::function<void(Result)> done) override;
    void abandon(Ticket ticket) override;

    // Worker processes alive now (busy or waiting for a file).
    int processCount() const { return int(m_workers.size()); }

private:
    struct Job {
        Ticket ticket = 0;
        QString filePath;
        std::function<void()> working;
        std::function<void(Result)> done;
        bool retried = false;
    };
    struct Worker {
        QProcess* process = nullptr;
        ExtractionFrame::Reader reader;
        std::optional<Job> job;
        // Started for its current job, rather than waiting beforehand: a waiting worker may
        // have ended unnoticed before the job reached it.
        bool startedForJob = false;
    };

    void dispatch();
    void working(QProcess* process);
    Worker* idleWorker();
    Worker* spawnWorker();
    void onOutput(QProcess* process);
    void onEnded(QProcess* process, const QString& reason);
    void finish(Worker& worker, Result result);
    void discard(QProcess* process);
    Worker* workerOf(QProcess* process);

    int m_maximumWorkers;
    Ticket m_nextTicket = 1;
    QQueue<Job> m_queue;
    QList<Worker*> m_workers;
};
