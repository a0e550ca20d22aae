#pragma once
// Decoding one packet's channels of one row into the row's pixel words.

#include "pic.h"
#include "picByteStream.h"

#include <cstdint>
#include <vector>

// Changes only the packet's channels of the row. False when run-length data ends before
// the row is full; raw data that ends leaves the rest of its channels as they were.
bool readPicPacketRow(PicByteStream& bytes, const PicPacket& packet, std::vector<uint32_t>& row);
