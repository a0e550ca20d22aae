// The chain of channel packets after the header.

#include "pic.h"

PicPackets readPicPackets(const _ImageMemReader& reader, const std::function<void(const PicPacket&)>& visit) {
    PicPackets packets;
    PicPacket packet;
    // Stops at the first 4-byte packet that cannot be read, or at one whose chained byte is zero;
    // count keeps rising past two so usable() can reject longer chains.
    for (int64_t offset = picHeaderSize; reader.readBytesAt(&packet, sizeof packet, offset); offset += sizeof packet) {
        if (packets.count < 2) packets.first[packets.count] = packet;
        ++packets.count;
        if (visit) visit(packet);
        if (!packet.chained) {
            packets.ended = true;
            break;
        }
    }
    return packets;
}
