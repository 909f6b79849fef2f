// Symbol encoder against decodeSymbols over a table of parameter words and data shapes.
#include <gtest/gtest.h>

#include <memory>

#include "EncoderTestData.h"
#include "SymbolDecoder.h"
#include "SymbolEncoder.h"

using encodertest::Shape;

namespace {

std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& data, uint32_t params, size_t* streamSize) {
    std::unique_ptr<SymbolModels> models(new SymbolModels());
    std::vector<uint8_t> stream;
    EXPECT_TRUE(encodeSymbols(data.data(), uint32_t(data.size()), params, *models, stream));
    *streamSize = stream.size();
    // Garbage after the stream stands for the match stream that follows it in a record.
    std::vector<uint8_t> buffer(stream);
    buffer.resize(stream.size() + 32, 0xC3);
    std::vector<uint8_t> out(data.size(), 0);
    std::unique_ptr<SymbolModels> decoderModels(new SymbolModels());
    const BlockError error =
        decodeSymbols(out.data(), ByteSource(buffer.data(), uint32_t(stream.size()), buffer.data() + buffer.size()),
                      uint32_t(data.size()), params, *decoderModels);
    EXPECT_EQ(error, BlockError::none);
    return out;
}

}  // namespace

TEST(SymbolEncoder, EveryWordShapeRoundTrips) {
    const uint32_t words[] = {
        0x11005600,  // the fixed model
        0x00005000,  // bytes, no runs, order 0
        0x01005600,  // bytes with runs
        0x10005600,  // move-to-front without runs
        0x11225655,  // averaged symbols, mixed runs
        0x11115645,  // weight 1
        0x11335F1F,  // weight 3, extreme shifts
        0x11441111,  // order 1 alone
        0x00404444,  // bytes by order 1 alone
        0x0103FF0F,  // order 0 symbols, order-1 runs at weight 3
        0xEE005600,  // ignored bits set
    };
    const Shape shapes[] = {Shape::empty, Shape::oneByte, Shape::sameByte, Shape::random,
                            Shape::text, Shape::repeats, Shape::records, Shape::periodic};
    for (uint32_t word : words) {
        for (Shape shape : shapes) {
            const uint32_t seed = word ^ uint32_t(shape) * 7919u;
            const auto data = encodertest::makeData(shape, 20000, seed);
            size_t streamSize = 0;
            EXPECT_EQ(roundTrip(data, word, &streamSize), data)
                << std::hex << "word " << word << " shape " << encodertest::nameOf(shape) << std::dec
                << " seed " << seed;
        }
    }
}

TEST(SymbolEncoder, LongRunsAndWholeBlockOfOneByte) {
    // A run of the whole maximum block, and runs around the gamma code's powers of two.
    std::vector<uint8_t> data(0x100000, 0);
    size_t streamSize = 0;
    EXPECT_EQ(roundTrip(data, 0x11005600, &streamSize), data);
    EXPECT_LT(streamSize, 16u);
    data.clear();
    for (uint32_t length : {1u, 2u, 3u, 4u, 255u, 256u, 257u, 65535u, 65536u, 65537u}) {
        data.insert(data.end(), length, uint8_t(length));
        data.push_back(0xFF);
    }
    for (uint32_t word : {0x11005600u, 0x01225655u, 0x11335545u}) {
        EXPECT_EQ(roundTrip(data, word, &streamSize), data) << std::hex << word;
    }
}

TEST(SymbolEncoder, WorkedExampleStreamPrefix) {
    // The fixed model's stream for this stage-1 output, as published with the format.
    const char* text = "rrddaarrccaaaaaaaabbbb";
    const std::vector<uint8_t> data(text, text + 22);
    std::unique_ptr<SymbolModels> models(new SymbolModels());
    std::vector<uint8_t> stream;
    ASSERT_TRUE(encodeSymbols(data.data(), 22, 0x11005600, *models, stream));
    const std::vector<uint8_t> expected = {0x00, 0x71, 0x59, 0x61, 0xbd, 0x84, 0xcf,
                                           0x3d, 0x1c, 0x8b, 0x22, 0x5f, 0x1c};
    ASSERT_GE(stream.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 13), expected);
    for (size_t i = expected.size(); i < stream.size(); ++i) EXPECT_EQ(stream[i], 0) << i;
}

TEST(SymbolEncoder, RefusesWordsThatWouldCloseTheInterval) {
    // A shift of 0 drives a used model to 0 or 4096, a weight above 4 leaves the model range; the
    // coder could not represent the next decision, so the encoder refuses before writing.
    const uint32_t words[] = {0x11000600, 0x11005000, 0x11505655, 0x11055655, 0x11405605, 0x11045650};
    const auto data = encodertest::makeData(Shape::text, 1000, 1);
    std::unique_ptr<SymbolModels> models(new SymbolModels());
    for (uint32_t word : words) {
        std::vector<uint8_t> stream;
        EXPECT_FALSE(encodeSymbols(data.data(), uint32_t(data.size()), word, *models, stream)) << std::hex << word;
        EXPECT_TRUE(stream.empty());
    }
    // Shifts that the word's settings leave unused may be anything.
    std::vector<uint8_t> stream;
    EXPECT_TRUE(encodeSymbols(data.data(), uint32_t(data.size()), 0x00005000, *models, stream));
}
