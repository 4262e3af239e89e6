#include "app/PersistenceController.h"
#include "app/QuillSteadApp.h"
#include "library/ContentView.h"

int main(int argc, char* argv[])
{
    return QuillSteadApp::run(argc, argv, [] {
        return new ContentView(PersistenceController::shared().container().viewContext());
    });
}
