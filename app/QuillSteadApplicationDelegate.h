#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class ManagedObjectContext;

// Answers the request to quit: pending edits are committed and pending changes saved first;
// when either fails the program stays open.
class QuillSteadApplicationDelegate : public QObject {
    Q_OBJECT

public:
    enum class TerminateReply { terminateCancel, terminateNow };

    explicit QuillSteadApplicationDelegate(ManagedObjectContext& context, QObject* parent = nullptr);

    // 1. the context's commitEditing() refuses: cancel, without a message;
    // 2. the context has changes: save; a failed save is shown (a critical alert of
    //    PanelService with the error's description) and the quit cancelled, unless the
    //    context's saving again stores everything while the alert is up: then the alert goes
    //    by itself and the quit goes on;
    // 3. otherwise terminate.
    TerminateReply applicationShouldTerminate();

    // Closing this window quits the program through applicationShouldTerminate(): a cancel
    // keeps the window open, an accepted close emits willTerminate().
    void watchMainWindow(QWidget* window);

signals:
    // The main window closed with the quit accepted; the program ends (QuillSteadApp quits
    // the application on it).
    void willTerminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ManagedObjectContext& m_context;
    QPointer<QWidget> m_mainWindow;
};
