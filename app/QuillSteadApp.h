#pragma once

#include <QWidget>
#include <functional>

// The process entry: creates the application, opens the store, applies the stored language
// and shows the main window that the factory builds.
namespace QuillSteadApp {

using MainWindowFactory = std::function<QWidget*()>;

int run(int argc, char* argv[], const MainWindowFactory& makeMainWindow);

// Loads Qt's own translations for the interface language, so that the standard dialogs'
// buttons speak it.
void installQtTranslations();

} // namespace QuillSteadApp
