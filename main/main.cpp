#include "app/QuillSteadApp.h"
#include "library/ContentView.h"
#include "settings/UpdateManager.h"

int main(int argc, char* argv[])
{
    return QuillSteadApp::run(argc, argv, [](ManagedObjectContext& context) {
        // The updater runs from launch on, before the first window is shown.
        UpdateManager::shared();
        return new ContentView(context);
    });
}
