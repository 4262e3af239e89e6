#pragma once

#include <QTest>
#include <QtGlobal>

// Begins a test function that only writes pictures of a window into the build folder's
// screenshots/ and checks nothing. Such a function runs as a test of its own, labelled
// "screenshots" (tests/CMakeLists.txt sets QUILL_SCREENSHOTS for it), so that a run of the
// checks (`ctest -LE screenshots`) counts checks only; in its program's own run it is skipped.
#define QUILL_SCREENSHOTS_ONLY()                                                                                                 \
    do {                                                                                                                         \
        if (!qEnvironmentVariableIsSet("QUILL_SCREENSHOTS"))                                                                     \
            QSKIP("Writes pictures only: ctest -L screenshots");                                                                 \
    } while (false)
