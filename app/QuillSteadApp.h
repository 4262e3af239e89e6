#pragma once

#include <QWidget>
#include <functional>

class StoreLoadError;

// The process entry: creates the application, opens the store, applies the stored language
// and shows the main window that the factory builds.
namespace QuillSteadApp {

using MainWindowFactory = std::function<QWidget*()>;

// A store that cannot be loaded ends the program with a non-zero status after the message
// "Core Data load failed: …" (stderr, and a message box when there is a screen). A store
// held by a running quillStead asks that one to raise its window and ends.
int run(int argc, char* argv[], const MainWindowFactory& makeMainWindow);

// Loads Qt's own translations for the interface language, so that the standard dialogs'
// buttons speak it.
void installQtTranslations();

// "Core Data load failed: " + description + ", " + details.
QString loadFailureMessage(const StoreLoadError& error);

} // namespace QuillSteadApp
