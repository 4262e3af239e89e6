#include "app/QuillSteadApp.h"

#include <QMainWindow>

int main(int argc, char* argv[])
{
    return QuillSteadApp::run(argc, argv, [] {
        auto* window = new QMainWindow;
        window->resize(1320, 820);
        return window;
    });
}
