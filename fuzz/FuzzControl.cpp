// ReadControlFile on the input as a CONTROL.DAT file.
#include "FuzzSupport.h"
#include "packet/ControlFile.h"
#include "packet/Packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::WriteFuzzFile("CONTROL.DAT", data, size);
    zor::Packet packet;
    zor::ReadControlFile(packet, zor::fuzz::FuzzDir() + "/CONTROL.DAT");
    return 0;
}
