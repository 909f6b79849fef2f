// The order of the files in a solid stream: by extension, base name, size and name.
#include <gtest/gtest.h>

#include "SolidOrder.h"

namespace {

TEST(SolidOrder, KindOfName) {
    const struct {
        std::string name;
        const char* extension;
        const char* baseName;
        bool utf8Name = false;
    } cases[] = {
        {"dir\\Notes.TXT", "txt", "Notes"},
        {"a.b\\archive.tar.gz", "gz", "archive.tar"},
        {"dir.d\\README", "", "README"},
        {"home\\.profile", "", ".profile"},
        {"trailing.", "", "trailing"},
        // 0x83 0x5C is one character whose trail byte has the backslash value: no level ends there.
        {"x\\\x83\x5C.H", "h", "\x83\x5C"},
        {"\x83\x5C\\y.c", "c", "y"},
        // In UTF-8 the 0x81 ending ぁ begins nothing: the backslash after it is a separator.
        {"\xE3\x81\x81\\y.c", "c", "y", true},
    };
    for (const auto& c : cases) {
        const NameKind kind = kindOfName(c.name, c.utf8Name);
        EXPECT_EQ(kind.extension, c.extension) << c.name;
        EXPECT_EQ(kind.baseName, c.baseName) << c.name;
    }
}

WriterInput file(const std::string& name, uint64_t size) {
    WriterInput input;
    input.name = name;
    input.sourcePath = "Z:\\src\\" + name;
    input.size = size;
    return input;
}

std::vector<std::string> namesOf(const std::vector<WriterInput>& files) {
    std::vector<std::string> names;
    for (const WriterInput& f : files) names.push_back(f.name);
    return names;
}

// Copies of one licence text end up side by side whatever folders they are in, and any order of
// the same files gives the same result.
TEST(SolidOrder, GroupsByKindThenNameThenSize) {
    const std::vector<WriterInput> found = {
        file("b\\copyright", 900), file("a\\x.H", 10),      file("a\\copyright", 1200),
        file("c\\copyright", 900), file("a\\y.h", 5),       file("b\\x.h", 10),
        file("z.c", 1),            file("a\\README", 300),
    };
    const std::vector<std::string> expected = {
        "a\\README", "b\\copyright", "c\\copyright", "a\\copyright", "z.c", "a\\x.H", "b\\x.h", "a\\y.h",
    };
    std::vector<WriterInput> files = found;
    orderByKind(&files);
    EXPECT_EQ(namesOf(files), expected);
    std::vector<WriterInput> reversed(found.rbegin(), found.rend());
    orderByKind(&reversed);
    EXPECT_EQ(namesOf(reversed), expected);
    EXPECT_EQ(files[1].sourcePath, "Z:\\src\\b\\copyright");
}

// Each kind that holds enough bytes starts a block; a small one shares the block before it.
TEST(SolidOrder, LargeKindsStartBlocks) {
    const uint64_t big = kKindBlockBytes;
    std::vector<WriterInput> files = {file("a.h", big / 2), file("b.h", big / 2), file("c.txt", big - 1),
                                      file("d.so", big),    file("e.mo", 10),     file("f.MO", big)};
    for (WriterInput& f : files) f.startsBlock = true;
    orderByKind(&files);
    const std::vector<std::string> expected = {"a.h", "b.h", "e.mo", "f.MO", "d.so", "c.txt"};
    EXPECT_EQ(namesOf(files), expected);
    const bool starts[] = {true, false, true, false, true, false};
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(files[i].startsBlock, starts[i]) << files[i].name;
}

}  // namespace
