#include "import/ExtractionWorkerPool.h"

#include "import/DocumentTextExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QString& programOverride()
{
    static QString path;
    return path;
}

QString failure(const char* message)
{
    return DocumentTextExtractor::ExtractError::failed(QString::fromUtf8(message)).description();
}

} // namespace

ExtractionWorkerPool::ExtractionWorkerPool(int maximumWorkers, QObject* parent)
    : QObject(parent)
    , m_maximumWorkers(std::max(1, maximumWorkers))
{
}

ExtractionWorkerPool::~ExtractionWorkerPool()
{
    for (Worker* worker : std::as_const(m_workers)) {
        worker->process->disconnect(this);
        worker->process->kill();
        worker->process->waitForFinished(2000);
        delete worker->process;
        delete worker;
    }
    // Killed workers that have not ended yet are children of the pool: their destructor
    // waits for the end of the killed process.
}

QString ExtractionWorkerPool::workerProgram()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillStead-extract"));
}

void ExtractionWorkerPool::setWorkerProgram(const QString& path)
{
    programOverride() = path;
}

void ExtractionWorkerPool::prestart()
{
    while (m_workers.size() < m_maximumWorkers) {
        Worker* worker = spawnWorker();
        worker->process->start(workerProgram(), QStringList());
    }
}

ExtractionBackend::Ticket ExtractionWorkerPool::start(const QString& filePath, std::function<void()> working,
                                                      std::function<void(Result)> done)
{
    const Ticket ticket = m_nextTicket++;
    m_queue.enqueue(Job{ticket, filePath, std::move(working), std::move(done)});
    dispatch();
    return ticket;
}

void ExtractionWorkerPool::abandon(Ticket ticket)
{
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].ticket == ticket) {
            m_queue.removeAt(i);
            return;
        }
    }
    for (Worker* worker : std::as_const(m_workers)) {
        if (worker->job && worker->job->ticket == ticket) {
            discard(worker->process);
            dispatch();
            return;
        }
    }
}

void ExtractionWorkerPool::dispatch()
{
    while (!m_queue.isEmpty()) {
        Worker* worker = idleWorker();
        const bool fresh = !worker && m_workers.size() < m_maximumWorkers;
        if (fresh)
            worker = spawnWorker();
        if (!worker)
            return;
        worker->job = m_queue.dequeue();
        worker->startedForJob = fresh;
        QProcess* process = worker->process;
        if (fresh)
            process->start(workerProgram(), QStringList());
        // Written once the worker runs; a worker that could not start reports it later.
        process->write(ExtractionFrame::frame(ExtractionFrame::encodeRequest(worker->job->filePath)));
        // A fresh worker begins when its process has started.
        if (!fresh && process->state() == QProcess::Running)
            working(process);
    }
}

// The worker's process runs and has its file, or has read a part of it: the file's time
// begins again.
void ExtractionWorkerPool::working(QProcess* process)
{
    Worker* worker = workerOf(process);
    if (worker && worker->job && worker->job->working)
        worker->job->working();
}

ExtractionWorkerPool::Worker* ExtractionWorkerPool::idleWorker()
{
    for (Worker* worker : std::as_const(m_workers)) {
        if (!worker->job)
            return worker;
    }
    return nullptr;
}

ExtractionWorkerPool::Worker* ExtractionWorkerPool::spawnWorker()
{
    auto* worker = new Worker;
    worker->process = new QProcess(this);
    QProcess* process = worker->process;
    process->setStandardErrorFile(QProcess::nullDevice());
    // A worker ends with the program: the kernel kills it when the program is gone, also after
    // a crash or a kill in the middle of a long file. A program that is gone before the worker
    // could ask for that has left it to another parent already.
    process->setChildProcessModifier([parent = ::getpid()] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { onOutput(process); });
    connect(process, &QProcess::started, this, [this, process] { working(process); });
    // Queued: an end reported from inside start() or write() never pulls the worker away
    // under the caller.
    connect(
        process, &QProcess::finished, this,
        [this, process] { onEnded(process, failure("Der Leseprozess wurde unerwartet beendet.")); }, Qt::QueuedConnection);
    connect(
        process, &QProcess::errorOccurred, this,
        [this, process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                onEnded(process, failure("Der Leseprozess konnte nicht gestartet werden."));
        },
        Qt::QueuedConnection);
    m_workers.append(worker);
    return worker;
}

ExtractionWorkerPool::Worker* ExtractionWorkerPool::workerOf(QProcess* process)
{
    for (Worker* worker : std::as_const(m_workers)) {
        if (worker->process == process)
            return worker;
    }
    return nullptr;
}

void ExtractionWorkerPool::onOutput(QProcess* process)
{
    Worker* worker = workerOf(process);
    if (!worker)
        return;
    worker->reader.append(process->readAllStandardOutput());
    for (;;) {
        QByteArray payload;
        const ExtractionFrame::Reader::State state = worker->reader.next(payload);
        if (state == ExtractionFrame::Reader::State::needMore)
            return;
        if (state == ExtractionFrame::Reader::State::invalid || !worker->job)
            break;
        if (ExtractionFrame::isProgress(payload)) {
            working(process);
            // The file may have been abandoned meanwhile (its worker is then gone).
            worker = workerOf(process);
            if (!worker || !worker->job)
                return;
            continue;
        }
        const std::optional<ExtractionFrame::Response> response = ExtractionFrame::decodeResponse(payload);
        // One answer per request: anything after it is a fault.
        if (!response || !worker->reader.isEmpty())
            break;
        finish(*worker, Result{response->text, response->richTextData, response->errorDescription});
        dispatch();
        return;
    }
    // An answer nobody asked for, or anything but a frame, is a fault.
    onEnded(process, failure("Der Leseprozess hat eine ungültige Antwort geschickt."));
}

void ExtractionWorkerPool::onEnded(QProcess* process, const QString& reason)
{
    Worker* worker = workerOf(process);
    if (!worker)
        return;
    std::optional<Job> job = std::move(worker->job);
    const bool startedForJob = worker->startedForJob;
    discard(process);
    if (job && !startedForJob && !job->retried) {
        // The file went to a worker that was already waiting, which may have ended before it
        // ever read the file (killed, out of memory): the file gets one more worker.
        job->retried = true;
        m_queue.prepend(std::move(*job));
    } else if (job) {
        job->done(Result{std::nullopt, std::nullopt, reason});
    }
    dispatch();
}

void ExtractionWorkerPool::finish(Worker& worker, Result result)
{
    Job job = std::move(*worker.job);
    worker.job.reset();
    job.done(std::move(result));
}

void ExtractionWorkerPool::discard(QProcess* process)
{
    Worker* worker = workerOf(process);
    m_workers.removeOne(worker);
    delete worker;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}
