// Writes the unpacked benchmark packet of the given size into a folder, for the benchmark
// scripts: make-bench-packet DIR MESSAGES
#include "PacketGenerator.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-bench-packet DIR MESSAGES\n");
        return 2;
    }
    zor::bench::PacketShape shape;
    shape.messages = std::atoi(argv[2]);
    zor::bench::GeneratePacket(argv[1], shape);
    return 0;
}
