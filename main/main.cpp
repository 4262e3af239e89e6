#include "app/QuillSteadApp.h"
#include "library/ContentView.h"
#include "settings/UpdateManager.h"
#include "widgets/FocusRing.h"

int main(int argc, char* argv[])
{
    return QuillSteadApp::run(argc, argv, FocusRing::install, [](ManagedObjectContext& context) {
        // The updater runs from launch on, before the first window is shown.
        UpdateManager::shared();
        return new ContentView(context);
    });
}
