// The entries' names as the header holds them: the header's own name block (each name after its
// length byte, CP932, '\' separators) and where each name starts in it. Beyond the block this costs
// 4 bytes per entry, so a header of many short names costs little more than its own bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EntryNames {
public:
    // Takes the name block and finds count names in its first `end` bytes, one after another. False
    // (and empty) when a name runs past end.
    bool load(std::string& block, size_t count, size_t end);
    void clear();
    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    // Valid while the names are loaded.
    std::string_view operator[](size_t index) const {
        const uint32_t start = starts_[index];
        return std::string_view(block_.data() + start + 1, static_cast<uint8_t>(block_[start]));
    }
    std::string text(size_t index) const {
        const std::string_view name = (*this)[index];
        return std::string(name.data(), name.size());
    }

private:
    std::string block_;
    std::vector<uint32_t> starts_;  // the offset of each name's length byte
};
