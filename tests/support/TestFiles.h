#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// File helpers for tests.
namespace TestFiles {

// The file's bytes; empty when it cannot be read.
QByteArray read(const QString& path);

// Writes the bytes, creating missing parent folders; false on failure.
bool write(const QString& path, const QByteArray& bytes);

// Points XDG_DATA_HOME at a fresh temporary folder, so that the program's own folder
// (<data home>/quillStead) lies in it. Create it before the first use of that folder.
class TemporaryDataHome {
public:
    TemporaryDataHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Removes the program's folder with everything in it.
    void clearApplicationFolder() const;

private:
    QTemporaryDir m_dir;
};

} // namespace TestFiles
