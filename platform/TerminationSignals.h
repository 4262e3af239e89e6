#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask the program to end (SIGTERM, SIGINT and SIGHUP at the end of the
// session) into a Qt signal on the main thread, so that they take the same quit path as
// closing the main window instead of ending the process on the spot. The handler itself only
// writes the signal number into a socket pair; the main loop reads it. One instance at a time;
// the previous handlers come back when it is destroyed. SIGXFSZ is ignored meanwhile, so that
// a write past the file-size limit fails with an error instead of ending the program.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
