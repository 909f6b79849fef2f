// The block record format shared by the block encoder and decoder: tags, head layouts, and the
// limits that the reader's work buffers set.
#pragma once
#include <cstdint>

namespace qzf {

constexpr uint32_t kTagStored = 0x30465A51;        // "QZF0" read as a little-endian word
constexpr uint32_t kTagFixedModel = 0x31465A51;    // "QZF1"
constexpr uint32_t kTagParamModel = 0x32465A51;    // "QZF2"

constexpr uint32_t kFixedModelHeadBytes = 24;
constexpr uint32_t kParamModelHeadBytes = 28;
constexpr uint32_t kFrameBytes = 8;                 // tag and L, read before the kind is known

constexpr uint32_t kRecordBufferBytes = 0x100020;   // head + both coded streams
constexpr uint32_t kOutputBufferBytes = 0x100020;   // restored bytes of one block (max L)
constexpr uint32_t kMaxTransformBytes = 0x100000;   // max N: symbol, transform and successor buffers
constexpr uint32_t kPositionTableEntries = 65536;
constexpr uint32_t kPositionTableAllocBytes = 0x40020;

// "QZF1" decodes as "QZF2" with this parameter word: MTF on, runs on, order 0 only, shifts 5 and 6.
constexpr uint32_t kFixedModelParams = 0x11005600;

constexpr uint32_t kMinMatchLength = 64;

}  // namespace qzf
