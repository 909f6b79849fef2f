// CP932 decoding over the generated table.
#include "Cp932Decode.h"

#include "Utf8.h"

namespace qza {

bool decodeCp932(const std::string& cp932, std::string* utf8, bool replaceInvalid) {
    utf8->clear();
    for (size_t i = 0; i < cp932.size();) {
        const uint8_t byte = uint8_t(cp932[i]);
        uint16_t code = kCp932Single[byte];
        size_t used = 1;
        const uint32_t row = kCp932LeadRow[byte];
        if (row != 0 && i + 1 < cp932.size()) {
            const uint32_t trail = uint8_t(cp932[i + 1]);
            if (trail >= kCp932TrailFirst && trail - kCp932TrailFirst < kCp932TrailCount) {
                code = kCp932Double[row - 1][trail - kCp932TrailFirst];
                used = 2;
            }
        }
        if (code == kCp932None) {
            // As the converter reports it: the first byte alone is undecodable, the next starts afresh.
            if (!replaceInvalid) {
                return false;
            }
            utf8->append("\xEF\xBF\xBD");
            i += 1;
            continue;
        }
        utf8::append(code, utf8);
        i += used;
    }
    return true;
}

}  // namespace qza
