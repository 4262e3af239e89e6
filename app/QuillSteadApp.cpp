/*
 * Starts the program in a fixed order: application identity, language and shared window setup
 * first, then the store, before any window exists. A store held by another process is handed to
 * that process with a raise request, and any other load failure is reported before returning 1.
 * Once the store is open, the quit delegate, the single-instance listener and the main window are
 * built. Closing, raising and termination signals are wired to the window before the event loop
 * runs. Ownership follows scope: the window is deleted right after the loop, before the
 * persistence controller and the application object go out of scope.
 */
#include "app/QuillSteadApp.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/PersistenceController.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "app/SingleInstance.h"
#include "app/StoreLockedError.h"
#include "platform/MemoryRelease.h"
#include "platform/PanelService.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// A screen that a person looks at (not the test platforms).
bool hasVisibleScreen()
{
    // The "offscreen" and "minimal" platforms can still list screens, so a non-empty screen list
    // alone would raise alerts nobody sees.
    const QString platform = QGuiApplication::platformName();
    return !QGuiApplication::screens().isEmpty() && platform != u"offscreen" && platform != u"minimal";
}

void report(const QString& message, PanelService::AlertStyle style)
{
    // The message always goes to stderr and is flushed at once, since the caller returns straight
    // after reporting.
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    std::fflush(stderr);
    if (hasVisibleScreen()) {
        PanelService::Alert alert;
        alert.message = message;
        alert.style = style;
        PanelService::shared().runAlert(nullptr, alert);
    }
}

} // namespace

namespace QuillSteadApp {

void installQtTranslations()
{
    // Only two codes come out of this: English gives "en" and every other active language gives
    // "de".
    const QString language = L10n::activeLanguage() == L10n::Language::English ? QStringLiteral("en") : QStringLiteral("de");
    // Parented to qApp, so an installed translator lives as long as the application; one that
    // fails to load is deleted straight away.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QString loadFailureMessage(const StoreLoadError& error)
{
    return QStringLiteral("Core Data load failed: ") + error.description() + QStringLiteral(", ") + error.details();
}

int run(int argc, char* argv[], const WindowSetup& setUpWindows, const MainWindowFactory& makeMainWindow)
{
    quill::mapLargeBlocksApart();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("quillStead"));
    QCoreApplication::setApplicationName(QStringLiteral("quillStead"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("quillStead"));
    // Ties the windows to the installed desktop entry (its name and icon in the desktop's menus).
    QGuiApplication::setDesktopFileName(QStringLiteral("quillStead"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/QuillLogo.svg")));

    L10n::chooseStartupLanguage();
    installQtTranslations();
    // Runs before the store opens, so even a load-failure alert gets the shared window setup.
    if (setUpWindows)
        setUpWindows();

    // The store opens before any window exists.
    std::unique_ptr<PersistenceController> persistence;
    try {
        // Construction reports failure only by throwing: a locked store and any other load error
        // are told apart by the two handlers below.
        persistence = std::make_unique<PersistenceController>();
    } catch (const StoreLockedError& error) {
        // If the running instance confirms the raise, this one ends quietly with 0; without a
        // confirmation the lock is reported and the status is 1.
        if (SingleInstance::raiseRunningInstance(error.storePath()))
            return 0;
        report(error.description(), PanelService::AlertStyle::informational);
        return 1;
    } catch (const StoreLoadError& error) {
        report(loadFailureMessage(error), PanelService::AlertStyle::critical);
        return 1;
    }

    AppPreferences::applyAppLanguage(AppPreferences::appLanguage());

    QuillSteadApplicationDelegate delegate(persistence->container().viewContext());
    SingleInstance instance;

    // Held as a QPointer because WA_DeleteOnClose deletes the window on close; the lambdas below
    // then see null instead of a dangling pointer.
    QPointer<QWidget> window = makeMainWindow(persistence->container().viewContext());
    window->setAttribute(Qt::WA_DeleteOnClose);
    delegate.watchMainWindow(window);
    // Closing the main window ends the program, other windows included.
    QObject::connect(&delegate, &QuillSteadApplicationDelegate::willTerminate, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::raiseRequested, window.data(), [window] {
        window->show();
        // Only the minimized bit is cleared, so a maximized or full-screen state survives, and the
        // active bit is added.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
    });
    // A request to end from outside takes the path of the window's close button.
    TerminationSignals termination;
    // A window that is already gone falls back to quitting the application directly.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [window] {
        if (window)
            window->close();
        else
            QCoreApplication::quit();
    });
    // Listening starts only after raiseRequested is connected, so a request arriving at once is
    // not lost.
    instance.listen(persistence->container().storePath());
    window->show();
    const int status = app.exec();
    // If the window already deleted itself on close, data() is null and the delete does nothing.
    delete window.data(); // before the poems it shows
    return status;
}

} // namespace QuillSteadApp
