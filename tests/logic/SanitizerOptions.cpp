// UBSan's options for the logic tests, built in: ctest's ENVIRONMENT for discovered tests
// holds a single variable (see tests/CMakeLists.txt).
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
