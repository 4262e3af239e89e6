#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// Hands web addresses, mail links and files to the desktop, and shows files in the file
// manager. Replaceable, so that tests see what would have been opened.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens the address with the desktop's handler (browser, mail program, viewer).
    virtual bool openUrl(const QUrl& url);

    // Asks the file manager to show the files selected (org.freedesktop.FileManager1 over
    // D-Bus); otherwise opens the folder of the first file.
    virtual void activateFileViewerSelecting(const QStringList& paths);

    static Workspace& shared();
    static void setShared(std::unique_ptr<Workspace> workspace);
};
