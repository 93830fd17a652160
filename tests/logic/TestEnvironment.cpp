// What every logic test process needs, set before main: ctest's ENVIRONMENT for discovered
// tests can hold one variable only (see tests/CMakeLists.txt), and the test program may be
// run by hand as well.
#include <cstdlib>
#include <filesystem>
#include <string>

// UBSan's options, built in.
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

namespace {

// The default UnZipper, zorunzip, is found beside zormail; the test programs live elsewhere,
// so the build's program folder comes first on PATH.
const bool kProgramDirOnPath = [] {
    const std::string dir = std::filesystem::path(ZOR_UNZIP_PROGRAM).parent_path().string();
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (dir + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    return true;
}();

} // namespace
