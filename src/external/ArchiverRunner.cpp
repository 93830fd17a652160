// Placeholder until the runner lands.
#include "external/ArchiverRunner.h"

namespace zor {
int RunArchiver(WindowHandle, const std::string&, const std::vector<std::string>&,
                const std::string&, const std::string&) {
    return -1;
}
} // namespace zor
