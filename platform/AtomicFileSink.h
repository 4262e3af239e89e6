#pragma once

#include <QIODevice>

// A write-only device over an open file descriptor that keeps the reason of a failed write:
// the bytes go straight to the descriptor (no buffer that could fail later, out of sight),
// and the first failure records the system's error number and its German text
// (FileErrorText) as the device's errorString(). Every write after a failure fails too.
// The descriptor stays open; its owner closes it.
class AtomicFileSink : public QIODevice {
public:
    explicit AtomicFileSink(int descriptor);

    // The error number of the failed write, 0 while every write succeeded.
    int errorNumber() const { return m_errorNumber; }
    // The bytes that reached the descriptor.
    qint64 writtenSize() const { return m_written; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int m_descriptor;
    int m_errorNumber = 0;
    qint64 m_written = 0;
};
