// Build-time tool: writes the CP932 decoding table (Cp932Decode.h) as C++ source, taken from the C
// library's own converter, so that the programs decode CP932 exactly as it does without needing its
// conversion modules at run time.
//   generate_cp932_table OUTPUT.cpp
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kNone = 0xFFFF;  // as in Cp932Decode.h
constexpr uint32_t kTrailFirst = 0x40;
// The 189 trail values from 0x40 to 0xFC form one row of the double-byte table.
constexpr uint32_t kTrailCount = 0xFC - 0x40 + 1;

// The one code point the converter makes of exactly these bytes, or kNone.
uint32_t decode(iconv_t converter, const unsigned char* bytes, size_t count) {
    // This resets the converter's shift state, so one call's bytes cannot affect the next.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char input[2] = {char(bytes[0]), count > 1 ? char(bytes[1]) : '\0'};
    unsigned char output[16];
    char* in = input;
    size_t inLeft = count;
    char* out = reinterpret_cast<char*>(output);
    size_t outLeft = sizeof output;
    // Success needs every input byte consumed and exactly four output bytes, one UTF-32LE code
    // point; an incomplete sequence, such as a lead byte alone, fails here.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0 ||
        sizeof output - outLeft != 4) {
        return kNone;
    }
    // The bytes are assembled little-endian, matching the UTF-32LE target opened in main.
    return uint32_t(output[0]) | uint32_t(output[1]) << 8 | uint32_t(output[2]) << 16 | uint32_t(output[3]) << 24;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_cp932_table OUTPUT.cpp\n");
        // Exit code 2 marks a usage error, 1 any other failure.
        return 2;
    }
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "generate_cp932_table: the C library has no CP932 converter\n");
        return 1;
    }
    uint32_t single[256];
    // Zero means the byte has no row; otherwise the value is the row's index plus one.
    uint32_t leadRow[256] = {};
    std::vector<std::vector<uint32_t>> rows;
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const unsigned char one[1] = {static_cast<unsigned char>(byte)};
        single[byte] = decode(converter, one, 1);
        std::vector<uint32_t> row(kTrailCount, kNone);
        bool any = false;
        for (uint32_t trail = 0; trail < 256; ++trail) {
            const unsigned char two[2] = {static_cast<unsigned char>(byte), static_cast<unsigned char>(trail)};
            // Pairs are tried only for bytes that decode to nothing alone, so a single-byte
            // character never gets a row.
            const uint32_t code = single[byte] == kNone ? decode(converter, two, 2) : kNone;
            if (code == kNone) continue;
            // The table's layout holds only the trail bytes CP932 defines, and only the BMP.
            if (trail < kTrailFirst || trail >= kTrailFirst + kTrailCount || code >= kNone) {
                std::fprintf(stderr, "generate_cp932_table: %02X %02X gives U+%04X, outside the table\n", byte, trail,
                             code);
                return 1;
            }
            row[trail - kTrailFirst] = code;
            any = true;
        }
        // A single byte decoding past the BMP is refused the same way; kNone itself only marks no
        // character.
        if (single[byte] != kNone && single[byte] >= kNone) {
            std::fprintf(stderr, "generate_cp932_table: %02X gives U+%04X, outside the table\n", byte, single[byte]);
            return 1;
        }
        if (any) {
            rows.push_back(row);
            // This is set after push_back, so the first lead byte with pairs gets 1 and
            // rows[leadRow - 1] is its row.
            leadRow[byte] = uint32_t(rows.size());
        }
    }
    iconv_close(converter);

    FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(file, "// Generated at build time by generate_cp932_table from the C library's CP932 converter.\n"
                       "#include \"Cp932Decode.h\"\n\nnamespace qza {\n\nconst uint16_t kCp932Single[256] = {");
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // The 16-bit tables get eight values per line, the lead-row indices sixteen.
        std::fprintf(file, "%s0x%04X,", byte % 8 == 0 ? "\n    " : " ", single[byte]);
    }
    std::fprintf(file, "\n};\n\nconst uint8_t kCp932LeadRow[256] = {");
    for (uint32_t byte = 0; byte < 256; ++byte) {
        std::fprintf(file, "%s%u,", byte % 16 == 0 ? "\n    " : " ", leadRow[byte]);
    }
    std::fprintf(file, "\n};\n\nconst uint16_t kCp932Double[][kCp932TrailCount] = {\n");
    for (const std::vector<uint32_t>& row : rows) {
        std::fprintf(file, "    {");
        for (uint32_t i = 0; i < kTrailCount; ++i) {
            std::fprintf(file, "%s0x%04X,", i % 8 == 0 ? "\n        " : " ", row[i]);
        }
        std::fprintf(file, "\n    },\n");
    }
    std::fprintf(file, "};\n\n}  // namespace qza\n");
    // The indices are written as uint8_t, so more than 255 rows cannot be addressed and the run
    // fails even though the file was written.
    if (std::fclose(file) != 0 || rows.size() > 255) {
        std::fprintf(stderr, "generate_cp932_table: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("generate_cp932_table: %zu lead bytes\n", rows.size());
    return 0;
}
