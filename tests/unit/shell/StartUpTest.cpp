// The folder the start-up takes from the executable's path, and the archiveStart record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Paths.h"
#include "StubRecord.h"

namespace {

struct FolderCase {
    const char* what;
    const char* path;
    const char* folder;
};

TEST(StartUp, ModuleFolderIsCutAtTheLastRealBackslash) {
    const FolderCase cases[] = {
        {"plain", "C:\\Tools\\setup.exe", "C:\\Tools"},
        {"drive root keeps the letter and colon", "C:\\x.exe", "C:"},
        {"no backslash keeps the whole path", "x.exe", "x.exe"},
        // ソフト.exe: ソ is 83 5C, so a byte search would cut inside the file name.
        {"trail byte 0x5C in the file name", "C:\\Apps\\\x83\x5C\x83t\x83g.exe", "C:\\Apps"},
        // 表 is 95 5C: the folder name itself ends in a 0x5C trail byte.
        {"trail byte 0x5C ending a folder name", "C:\\\x95\x5C\\a.exe", "C:\\\x95\x5C"},
        {"folder and file both with 0x5C trail bytes", "Z:\\home\\\x83\x5C\\\x95\x5C.exe", "Z:\\home\\\x83\x5C"},
        // Half-width katakana are single bytes, so a following backslash is a real separator.
        {"half-width katakana before the separator", "C:\\\xB1\xB2\\b.exe", "C:\\\xB1\xB2"},
        {"network path", "\\\\server\\share\\s.exe", "\\\\server\\share"},
    };
    for (const FolderCase& c : cases) {
        EXPECT_EQ(folderOfPath(c.path), std::string(c.folder)) << c.what;
    }
}

TEST(StartUp, StubRecordStartsWithTheMarkerTheBuildAndToolsSearchFor) {
    ASSERT_EQ(std::strlen(qza::stubMarker()), qza::kStubMarkerBytes);
    for (uint32_t i = 0; i < qza::kStubMarkerBytes; ++i) {
        EXPECT_EQ(char(stubRecord[i]), qza::stubMarker()[i]) << i;
    }
    // Unpatched (only the finished stub carries its length), so it reads as 0 here.
    EXPECT_EQ(archiveStart(), 0u);
}

}  // namespace
