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
        // The path is UTF-8: names whose CP932 form has a 0x5C trail byte (ソ, 表) hold no 0x5C here.
        {"Japanese file name", "C:\\Apps\\ソフト.exe", "C:\\Apps"},
        {"Japanese folder and file", "Z:\\home\\ソ\\表.exe", "Z:\\home\\ソ"},
        {"half-width katakana before the separator", "C:\\ｱｲ\\b.exe", "C:\\ｱｲ"},
        // Characters CP932 cannot write are kept.
        {"a user's Downloads folder", "C:\\Users\\José\\Downloads\\setup.exe", "C:\\Users\\José\\Downloads"},
        {"Hangul and an emoji", "C:\\한국어\\😀\\x.exe", "C:\\한국어\\😀"},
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
