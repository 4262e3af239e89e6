#pragma once

// The application object a libFuzzer target (bench/fuzz_*/) makes once in
// LLVMFuzzerInitialize: QCoreApplication, or QGuiApplication on the offscreen platform for
// readers that lay out text or decode pictures. Never destroyed: the fuzzer ends the process.

#include <QCoreApplication>

template <typename Application = QCoreApplication>
void makeFuzzApplication(const char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static QByteArray program(name);
    static char* argv[] = {program.data(), nullptr};
    new Application(argc, argv);
}
