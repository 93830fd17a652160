// ReadDoorId on the input as DOOR.ID.
#include "FuzzSupport.h"
#include "packet/ControlFile.h"
#include "packet/Packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader takes a folder, not a buffer. Each write truncates, so no earlier input lingers.
    zor::fuzz::WriteFuzzFile("DOOR.ID", data, size);
    zor::Packet packet;
    zor::ReadDoorIdIn(packet, zor::fuzz::FuzzDir());
    return 0;
}
