// Every window test is compiled with this header first (tests/CMakeLists.txt). Qt's QTRY_*
// give up after 5 seconds, too soon for a loaded machine running the sanitizer build; here
// they wait a minute. The wait ends as soon as the condition holds, so a passing test is no
// slower.
#pragma once

#include <QtTest/qtestcase.h>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 60000)
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 60000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 60000)
