#include "app/PersistenceController.h"
#include "app/QuillSteadApp.h"
#include "library/ContentView.h"
#include "settings/UpdateManager.h"

int main(int argc, char* argv[])
{
    return QuillSteadApp::run(argc, argv, [] {
        // The updater runs from launch on, before the first window is shown.
        UpdateManager::shared();
        return new ContentView(PersistenceController::shared().container().viewContext());
    });
}
