#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The channel between a running quillStead and a second start on the same store: the
// running one listens under a name derived from the store path, the second start asks it to
// bring its window to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString serverName(const QString& storePath);

    // Starts listening for the store (the caller holds its lock, so a leftover socket of a
    // crashed process is removed first). False when the channel cannot be opened.
    bool listen(const QString& storePath);

    // Asks the process listening for the store to raise its window; true when it confirmed.
    static bool raiseRunningInstance(const QString& storePath, int timeoutMilliseconds = 2000);

signals:
    void raiseRequested();

private:
    void acceptConnections();

    QLocalServer* m_server = nullptr;
};
