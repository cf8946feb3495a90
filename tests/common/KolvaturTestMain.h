#pragma once
// Test entry that runs under the program's own application object, so an
// error escaping a handler reaches the error box exactly as in the program.
#include "KolvaturApplication.h"

#include <QTest>

#define KOLVATUR_TEST_MAIN(TestObject)                                         \
    int main(int argc, char** argv)                                            \
    {                                                                          \
        KolvaturApplication app(argc, argv);                                   \
        TestObject tc;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                             \
        return QTest::qExec(&tc, argc, argv);                                  \
    }
