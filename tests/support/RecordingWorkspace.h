#pragma once

// A workspace that opens nothing: it records the addresses it is asked to open and the files
// it is asked to show in the file manager.

#include "platform/Workspace.h"

#include <QList>
#include <QStringList>
#include <QUrl>

class RecordingWorkspace : public Workspace {
public:
    // What openUrl() answers: whether the system opened the address.
    bool succeeds = true;
    QList<QUrl> opened;
    QStringList revealed;

    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return succeeds;
    }
    void activateFileViewerSelecting(const QStringList& paths) override { revealed << paths; }
};
