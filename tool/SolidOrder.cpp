// Ordering the files of a solid archive by kind.
#include "SolidOrder.h"

#include <algorithm>
#include <tuple>

#include "SjisText.h"

NameKind kindOfName(const std::string& name, bool utf8Name) {
    // The last level starts after the last '\' that is not the trail byte of a two-byte character
    // (in UTF-8 no byte of a character has that value).
    size_t levelStart = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(name[i]);
        if (!utf8Name && isLeadByte(byte) && i + 1 < name.size()) {
            ++i;
        } else if (byte == '\\') {
            levelStart = i + 1;
        }
    }
    const std::string level = name.substr(levelStart);
    // '.' is never a trail byte, so a plain search finds only real dots.
    const size_t dot = level.rfind('.');
    NameKind kind;
    if (dot == std::string::npos || dot == 0) {
        kind.baseName = level;
        return kind;
    }
    kind.baseName = level.substr(0, dot);
    kind.extension = level.substr(dot + 1);
    for (char& c : kind.extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return kind;
}

void orderByKind(std::vector<WriterInput>* files) {
    struct Keyed {
        NameKind kind;
        const WriterInput* input;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(files->size());
    for (const WriterInput& input : *files) keyed.push_back(Keyed{kindOfName(input.name, input.utf8Name), &input});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.kind.extension, a.kind.baseName, a.input->size, a.input->name) <
               std::tie(b.kind.extension, b.kind.baseName, b.input->size, b.input->name);
    });
    std::vector<WriterInput> ordered;
    ordered.reserve(files->size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        ordered.push_back(*keyed[i].input);
        ordered.back().startsBlock = false;
        if (i != 0 && keyed[i].kind.extension == keyed[i - 1].kind.extension) continue;
        // A small kind shares its block: a block of its own would be too short to code well.
        uint64_t kindBytes = 0;
        for (size_t j = i; j < keyed.size() && keyed[j].kind.extension == keyed[i].kind.extension; ++j) {
            kindBytes += keyed[j].input->size;
        }
        ordered.back().startsBlock = kindBytes >= kKindBlockBytes;
    }
    files->swap(ordered);
}
