#pragma once

#include <QString>
#include <QStringList>

// The failure lines of one batch text import, each four fields (code, pass label, file name,
// detail) joined by tabs. Tabs and line breaks inside a field are written as \t, \n and \r,
// so that every failure stays one line of four fields. Lines beyond `limit` are dropped
// without notice. Main thread only.
class ImportLog {
public:
    explicit ImportLog(int limit = 8000)
        : m_limit(limit)
    {
    }

    void add(const QString& code, const QString& label, const QString& fileName, const QString& detail);
    bool hasEntries() const { return !m_lines.isEmpty(); }
    const QStringList& lines() const { return m_lines; }
    int limit() const { return m_limit; }

    // "quillStead import failures – 2024-05-17 14:03:22 +0000", a line feed, every line
    // followed by a line feed (two line feeds after the header when there is none).
    QString dumpText() const;

private:
    QStringList m_lines;
    int m_limit;
};
