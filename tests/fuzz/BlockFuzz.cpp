// Fuzz target: block records through readBlock. Byte 0 says whether the carried state (position
// table, output buffer) starts from zero or from garbage; the rest is a stream of records, read
// until one fails or the stream ends. Buffers are exactly the reader's sizes, so a sanitizer sees
// any step outside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BlockDecoder.h"

namespace {

class MemoryStream : public DataStream {
public:
    MemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        size_t n = size_ - position_ < count ? size_ - position_ : count;
        if (n > 0) std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return static_cast<uint32_t>(n);
    }
    bool atEnd() const { return position_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

struct Buffers {
    std::unique_ptr<uint8_t[]> record{new uint8_t[qzf::kRecordBufferBytes]};
    std::unique_ptr<uint8_t[]> output{new uint8_t[qzf::kOutputBufferBytes]};
    std::unique_ptr<uint8_t[]> symbols{new uint8_t[qzf::kMaxTransformBytes]};
    std::unique_ptr<uint8_t[]> transform{new uint8_t[qzf::kMaxTransformBytes]};
    std::unique_ptr<uint32_t[]> successor{new uint32_t[qzf::kMaxTransformBytes]};
    std::unique_ptr<uint32_t[]> positions{new uint32_t[qzf::kPositionTableEntries]};
    std::unique_ptr<SymbolModels> models{new SymbolModels()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Buffers buffers;
    if (size < 1) return 0;
    const uint8_t fill = (data[0] & 1) != 0 ? 0xA5 : 0;
    std::memset(buffers.output.get(), fill, qzf::kOutputBufferBytes);
    std::memset(buffers.positions.get(), fill, qzf::kPositionTableEntries * sizeof(uint32_t));

    BlockBuffers view;
    view.record = buffers.record.get();
    view.output = buffers.output.get();
    view.symbols = buffers.symbols.get();
    view.transform = buffers.transform.get();
    view.successor = buffers.successor.get();
    view.positionTable = buffers.positions.get();
    view.models = buffers.models.get();

    MemoryStream stream(data + 1, size - 1);
    while (!stream.atEnd()) {
        BlockResult result = readBlock(view, stream);
        if (!result.ok()) break;
        if (result.length > qzf::kOutputBufferBytes) std::abort();
    }
    return 0;
}
