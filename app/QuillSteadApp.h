#pragma once

#include <QWidget>
#include <functional>

class ManagedObjectContext;
class StoreLoadError;

// The process entry: creates the application, opens the store, applies the stored language
// and shows the main window that the factory builds.
namespace QuillSteadApp {

// Builds the main window on the view context of the opened store.
using MainWindowFactory = std::function<QWidget*(ManagedObjectContext& context)>;
// Sets up what every window of the program shares (the keyboard focus's mark, say); runs once
// the application and its language exist, before the store opens and before any window or
// message is shown.
using WindowSetup = std::function<void()>;

// A store that cannot be loaded ends the program with a non-zero status after the message
// "Core Data load failed: …" (stderr, and a message box when there is a screen). A store
// held by a running quillStead asks that one to raise its window and ends. The store lives
// inside run(): the window, the poems and the store end before the application object.
// SIGTERM, SIGINT and SIGHUP close the main window as a person would (pending changes are
// saved first).
int run(int argc, char* argv[], const WindowSetup& setUpWindows, const MainWindowFactory& makeMainWindow);

// Loads Qt's own translations for the interface language, so that the standard dialogs'
// buttons speak it.
void installQtTranslations();

// "Core Data load failed: " + description + ", " + details.
QString loadFailureMessage(const StoreLoadError& error);

} // namespace QuillSteadApp
