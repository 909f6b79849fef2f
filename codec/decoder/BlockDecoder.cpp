// Block framing: reads a record through the data stream, checks its head against the buffer limits
// before any buffer is touched, and runs the three stages of a compressed block.
#include "BlockDecoder.h"

#include "InverseTransform.h"
#include "LittleEndian.h"
#include "MatchExpander.h"
#include "SymbolDecoder.h"

namespace {

// A count of 0 succeeds without calling read; any other count fails unless the stream delivers
// every byte asked for, since a short read means the record ends early.
bool readExactly(DataStream& stream, uint8_t* buffer, uint32_t count) {
    return count == 0 || stream.read(buffer, count) == count;
}

// 0 marks both the stored tag and unknown tags, so callers that reach here must handle a stored
// record first and treat 0 as unsupported.
uint32_t headBytesOf(uint32_t tag) {
    if (tag == qzf::kTagFixedModel) return qzf::kFixedModelHeadBytes;
    if (tag == qzf::kTagParamModel) return qzf::kParamModelHeadBytes;
    return 0;
}

// A stream may be read on past its own size, through the streams that follow it, up to the end of
// the record; beyond that every byte reads as 0. Bytes left in the buffer by earlier records (or
// never written) thus never reach a decoder, so a block decodes alike in any record buffer.
ByteSource streamSource(const BlockBuffers& buffers, const BlockHead& head, uint32_t offset, uint32_t size) {
    // The readable region ends at the record's last byte. Example: head 28, S1 = 100, S2 = 50 lets
    // the symbol stream at offset 28 read on to byte 178. parseBlockHead already bounded this sum
    // by the record buffer, so it cannot wrap.
    const uint32_t recordBytes = head.headBytes + head.symbolBytes + head.matchBytes;
    return ByteSource(buffers.record + offset, size, buffers.record + recordBytes);
}

}  // namespace

BlockError parseBlockHead(const uint8_t* record, uint32_t available, bool wholeRecord, BlockHead& head) {
    // Only the 8-byte frame is needed to judge the tag and L, so those checks come before the
    // head's full size is demanded.
    if (available < qzf::kFrameBytes) return BlockError::truncated;
    // Resetting first means a failed parse leaves the fields it did not reach at 0.
    head = BlockHead();
    head.tag = loadLE32(record);
    head.length = loadLE32(record + 4);
    head.headBytes = headBytesOf(head.tag);
    if (head.headBytes == 0) return BlockError::unsupported;
    // L is checked before truncation, so an oversized block is reported as tooLarge even when only
    // its frame is at hand.
    if (head.length > qzf::kOutputBufferBytes) return BlockError::tooLarge;
    if (available < head.headBytes) return BlockError::truncated;
    head.transformLength = loadLE32(record + 8);
    head.primaryIndex = loadLE32(record + 12);
    head.symbolBytes = loadLE32(record + 16);
    head.matchBytes = loadLE32(record + 20);
    // "QZF1" heads carry no word at offset 24, so the fixed parameter word stands in.
    head.params = head.tag == qzf::kTagFixedModel ? qzf::kFixedModelParams : loadLE32(record + 24);
    if (head.transformLength > qzf::kMaxTransformBytes) return BlockError::tooLarge;
    if (head.transformLength > 0 && head.primaryIndex >= head.transformLength) return BlockError::corrupt;
    // S1 and S2 come from the record and may be any 32-bit value, so the sum is taken in 64 bits
    // to keep it from wrapping past the limit check.
    const uint64_t recordBytes = uint64_t(head.headBytes) + head.symbolBytes + head.matchBytes;
    if (recordBytes > qzf::kRecordBufferBytes) return BlockError::tooLarge;
    // Callers holding only the head pass false and read the streams afterwards.
    if (wholeRecord && recordBytes > available) return BlockError::truncated;
    return BlockError::none;
}

uint32_t recordHeadBytes(uint32_t tag) {
    return tag == qzf::kTagStored ? qzf::kFrameBytes : headBytesOf(tag);
}

BlockError measureRecord(const uint8_t* record, uint32_t available, uint32_t* restored, uint64_t* recordBytes) {
    if (available < qzf::kFrameBytes) return BlockError::truncated;
    // A stored record is its 8-byte frame followed by L raw bytes; the size is summed in 64 bits.
    if (loadLE32(record) == qzf::kTagStored) {
        *restored = loadLE32(record + 4);
        *recordBytes = qzf::kFrameBytes + uint64_t(*restored);
        return BlockError::none;
    }
    BlockHead head;
    // wholeRecord is false here, so only the head needs to be present in the buffer.
    const BlockError error = parseBlockHead(record, available, false, head);
    if (error != BlockError::none) return error;
    *restored = head.length;
    *recordBytes = uint64_t(head.headBytes) + head.symbolBytes + head.matchBytes;
    return BlockError::none;
}

BlockError decodeTransform(const BlockBuffers& buffers, const BlockHead& head) {
    const ByteSource symbolStream = streamSource(buffers, head, head.headBytes, head.symbolBytes);
    // Stage 1 fills buffers.symbols with N bytes; only on success does stage 2 invert them into
    // buffers.transform, using successor as its work vector.
    const BlockError error = decodeSymbols(buffers.symbols, symbolStream, head.transformLength,
                                           head.params, *buffers.models);
    if (error != BlockError::none) return error;
    return inverseTransform(buffers.transform, buffers.symbols, buffers.successor,
                            head.transformLength, head.primaryIndex);
}

BlockError decodeSymbolStage(const BlockBuffers& buffers, const BlockHead& head, TransformWalk& otherWalk) {
    const ByteSource symbolStream = streamSource(buffers, head, head.headBytes, head.symbolBytes);
    return decodeSymbolsWalking(buffers.symbols, symbolStream, head.transformLength, head.params,
                                *buffers.models, otherWalk);
}

TransformWalk startTransformWalk(const BlockBuffers& buffers, const BlockHead& head) {
    // parseBlockHead checked N and I as distributeTransform does, so it fails on no head seen here.
    if (distributeTransform(buffers.symbols, buffers.successor, head.transformLength, head.primaryIndex) !=
        BlockError::none) {
        // A default walk has N = 0, so advancing or finishing it writes nothing.
        return TransformWalk();
    }
    return TransformWalk(buffers.transform, buffers.successor, head.transformLength, head.primaryIndex);
}

BlockError expandBlock(const BlockBuffers& buffers, const BlockHead& head) {
    // The match stream starts right after the head and the symbol stream.
    const ByteSource matchStream =
        streamSource(buffers, head, head.headBytes + head.symbolBytes, head.matchBytes);
    return expandMatches(buffers.output, buffers.transform, head.transformLength, matchStream,
                         head.length, buffers.positionTable);
}

namespace {

BlockResult decodeChecked(const BlockBuffers& buffers, const BlockHead& head) {
    BlockError error = decodeTransform(buffers, head);
    // Stage 3 runs only if stages 1 and 2 succeeded; BlockResult::of then reports L, or 0 on any
    // error.
    if (error == BlockError::none) error = expandBlock(buffers, head);
    return BlockResult::of(error, head.length);
}

}  // namespace

BlockResult decodeBlock(const BlockBuffers& buffers, uint32_t recordLength) {
    BlockHead head;
    // The whole record must already lie within recordLength bytes.
    const BlockError error = parseBlockHead(buffers.record, recordLength, true, head);
    if (error != BlockError::none) return BlockResult::of(error, 0);
    return decodeChecked(buffers, head);
}

BlockError readRecord(uint8_t* record, uint8_t* storedDestination, DataStream& stream, BlockHead& head) {
    if (!readExactly(stream, record, qzf::kFrameBytes)) return BlockError::truncated;
    head = BlockHead();
    head.tag = loadLE32(record);
    head.length = loadLE32(record + 4);

    if (head.tag == qzf::kTagStored) {
        if (head.length > qzf::kOutputBufferBytes) return BlockError::tooLarge;
        // Stored data goes straight to the output buffer, never into the record buffer; with L = 0
        // nothing is read.
        if (!readExactly(stream, storedDestination, head.length)) return BlockError::truncated;
        return BlockError::none;
    }

    const uint32_t headBytes = headBytesOf(head.tag);
    if (headBytes == 0) return BlockError::unsupported;
    if (head.length > qzf::kOutputBufferBytes) return BlockError::tooLarge;
    // The remaining 16 or 20 head bytes follow the frame that was already read.
    if (!readExactly(stream, record + qzf::kFrameBytes, headBytes - qzf::kFrameBytes)) {
        return BlockError::truncated;
    }
    // Passing headBytes as available checks the head alone; the streams are read only once their
    // sizes have passed the limits.
    const BlockError error = parseBlockHead(record, headBytes, false, head);
    if (error != BlockError::none) return error;
    // parseBlockHead bounded headBytes + S1 + S2 by the record buffer, so this sum fits.
    if (!readExactly(stream, record + headBytes, head.symbolBytes + head.matchBytes)) {
        return BlockError::truncated;
    }
    return BlockError::none;
}

BlockResult readBlock(const BlockBuffers& buffers, DataStream& stream) {
    BlockHead head;
    const BlockError error = readRecord(buffers.record, buffers.output, stream, head);
    if (error != BlockError::none) return BlockResult::of(error, 0);
    // A stored block's bytes already sit in buffers.output, so there is nothing to decode.
    if (head.tag == qzf::kTagStored) return BlockResult::of(BlockError::none, head.length);
    return decodeChecked(buffers, head);
}
