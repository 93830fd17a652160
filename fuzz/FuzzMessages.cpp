// The input's first byte n: the next n * 5 bytes are 000.NDX, the rest is MESSAGES.DAT.
// Every header reachable through the conferences is then read back.
#include "FuzzSupport.h"
#include "packet/ControlFile.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t ndxSize = std::min<std::size_t>(data[0] * 5u, size - 1);
    zor::fuzz::WriteFuzzFile("000.NDX", data + 1, ndxSize);
    zor::fuzz::WriteFuzzFile("MESSAGES.DAT", data + 1 + ndxSize, size - 1 - ndxSize);
    zor::Packet packet;
    zor::ParseControlText(packet, "B\nC\nP\nS\n0,ID\nD,T\nUSER\n\n\n\n2\n0\nMain\n7\nSeven\n"
                                  "300\nBig\n");
    const bool indexed = zor::ReadIndexFilesIn(packet, zor::fuzz::FuzzDir()) != 0;
    zor::ReadMessagesIn(packet, !indexed, zor::fuzz::FuzzDir());
    static volatile std::size_t sink = 0;
    for (int c = 0; c < int(packet.m_conferences.size()); ++c) {
        for (std::size_t i = 0; i < packet.m_conferences[c].m_index.size(); ++i) {
            const zor::MessageHeader* header = nullptr;
            if (zor::GetHeader(std::as_const(packet), c, std::int32_t(i), header) == 0) {
                // The whole body must lie inside the image.
                const char* body = header->Body();
                const std::size_t length = std::size_t(header->BlockCount() - 1) * zor::BlockSize;
                sink = sink + std::size_t(std::count(body, body + length, zor::QwkLineEnd)) +
                       std::strlen(header->m_subject) + std::strlen(header->m_from);
            }
        }
    }
    return 0;
}
