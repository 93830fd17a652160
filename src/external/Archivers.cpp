// Placeholder until the archiver table lands.
#include "external/Archivers.h"

namespace zor {
int DetectPacketType(const std::string&, std::string&, int&) { return -1; }
int GetPackCommand(std::string&, unsigned) { return -1; }
int UnpackPacket(WindowHandle, const std::string&, const std::string&, int&) { return -42; }
int PackReplies(WindowHandle, const std::string&, const std::string&, unsigned) { return -1; }
} // namespace zor
