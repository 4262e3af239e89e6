#include "app/QuillSteadApp.h"
#include "library/ContentView.h"

int main(int argc, char* argv[])
{
    return QuillSteadApp::run(argc, argv, [](ManagedObjectContext& context) { return new ContentView(context); });
}
