#pragma once
// Test entry that runs under the program's own application object, so an
// error escaping a handler reaches the error box exactly as in the program.
#include "KolvaturApplication.h"

#include <QTest>

// Tests run from their own folders: the program's modules are in the stage.
#ifdef KOLVATUR_STAGE_DIR
#define KOLVATUR_TEST_MODULE_PATH QCoreApplication::addLibraryPath(QStringLiteral(KOLVATUR_STAGE_DIR));
#else
#define KOLVATUR_TEST_MODULE_PATH
#endif

#define KOLVATUR_TEST_MAIN(TestObject)                                         \
    int main(int argc, char** argv)                                            \
    {                                                                          \
        KolvaturApplication app(argc, argv);                                   \
        KOLVATUR_TEST_MODULE_PATH                                              \
        TestObject tc;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        return QTest::qExec(&tc, argc, argv);                                  \
    }
