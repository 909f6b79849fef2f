// The settings of qza sfx for a self-extractor made for a product: what each stub's system takes,
// what it refuses with a reason, the program checked against the stored files, and what qza list
// shows of a self-extractor's settings.
#include "SfxConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the settings, the path style of the stub they are checked for, and a
// fragment that the error message must contain.
struct SettingsCase {
    const char* what;
    SfxSettings settings;
    PathStyle style;
    const char* error;  // nullptr: accepted
};

// Sets runGiven together with the program, so that the run setting counts as given and its checks
// apply.
SfxSettings running(const std::string& run, std::vector<std::string> arguments = {}) {
    SfxSettings settings;
    settings.runGiven = true;
    settings.run = run;
    settings.runArguments = std::move(arguments);
    return settings;
}

// A captureless lambda converts to this function pointer, so a case can change one field of
// default settings in-line.
SfxSettings with(void (*change)(SfxSettings*)) {
    SfxSettings settings;
    change(&settings);
    return settings;
}

// Both path styles are tried, because the same text is accepted for one stub's system and refused
// for the other's, for example a '\\' inside a path.
TEST(SfxConfig, EachSystemTakesWhatItCanRun) {
    const PathStyle win = PathStyle::windows;
    const PathStyle posix = PathStyle::posix;
    // The Windows cases refuse a batch file whatever the case of its extension ("setup.BAT"), and
    // a trailing separator ("product/") is refused as an empty last level.
    const SettingsCase cases[] = {
        {"a program below the destination", running("product/setup.exe", {"/S"}), win, nullptr},
        {"Windows separators", running("product\\bin\\setup.exe"), win, nullptr},
        {"./ in front", running("./setup.sh"), posix, nullptr},
        {"a program on the path", running("cmd.exe", {"/c", "exit 3"}), win, nullptr},
        {"an absolute path", running("/usr/bin/env"), posix, "is absolute"},
        {"a drive", running("C:\\x\\setup.exe"), win, "is absolute"},
        {"a drive-relative path", running("C:setup.exe"), win, "is absolute"},
        {"a root without a drive", running("\\setup.exe"), win, "is absolute"},
        {"out of the destination", running("product/../../x"), posix, "no empty, '.' or '..' level"},
        {"up first", running("../x"), win, "no empty, '.' or '..' level"},
        {"an empty level", running("a//b"), posix, "no empty, '.' or '..' level"},
        {"a folder, not a file", running("product/"), posix, "no empty, '.' or '..' level"},
        {"the destination itself", running("."), posix, "no empty, '.' or '..' level"},
        {"a '\\' on POSIX", running("a\\b"), posix, "holds a '\\'"},
        {"a name Windows cannot have", running("a/b?.exe"), win, "holds a character Windows cannot name"},
        {"a batch file", running("setup.BAT"), win, "is a batch file"},
        {"a command script below", running("x/install.cmd"), win, "is a batch file"},
        {"a control character", running("x\x1b.exe"), win, "holds a control character"},
        {"an argument that is no UTF-8", running("x", {"\xff"}), posix, "is no UTF-8 text"},
        {"a title", with([](SfxSettings* s) { s->title = "Product 製品"; }), win, nullptr},
        {"a title with a line end", with([](SfxSettings* s) { s->title = "a\nb"; }), win, "holds a control character"},
        {"a long title", with([](SfxSettings* s) { s->title.assign(256, 't'); }), posix, "longer than 255 bytes"},
        {"a Windows folder", with([](SfxSettings* s) { s->folder = "%LOCALAPPDATA%\\Product"; }), win, nullptr},
        {"a POSIX folder", with([](SfxSettings* s) { s->folder = "${HOME}/product"; }), posix, nullptr},
        {"a stray %", with([](SfxSettings* s) { s->folder = "100%\\x"; }), win, "starts no variable"},
        {"a '\\' in a POSIX folder", with([](SfxSettings* s) { s->folder = "%TEMP%\\x"; }), posix, "holds a '\\'"},
        {"a stray $", with([](SfxSettings* s) { s->folder = "$5/x"; }), posix, "starts no variable"},
        {"a drive-relative folder", with([](SfxSettings* s) { s->folder = "D:x"; }), win, "relative to a drive"},
        {"an icon for Linux", with([](SfxSettings* s) { s->icon = "a.ico"; }), posix, "--icon is for the Windows stub"},
        {"a version for Linux", with([](SfxSettings* s) { s->productVersion = "1.2"; }), posix,
         "--product-version is for the Windows stub"},
    };
    // stubConfigFromSettings fills config and returns whether the settings are taken; a fresh
    // config and error are used for every case.
    for (const SettingsCase& c : cases) {
        StubConfig config;
        std::string error;
        const bool accepted = stubConfigFromSettings(c.settings, c.style, &config, &error);
        if (c.error == nullptr) {
            // For a case that should pass, the error is printed so that an unexpected refusal
            // shows its reason.
            EXPECT_TRUE(accepted) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(accepted) << c.what;
            // The expected text is looked up with find, so a longer message that contains it still
            // passes.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(SfxConfig, TheProgramIsStoredInTheFormTheStubReads) {
    StubConfig config;
    std::string error;
    // POSIX input is stored with its leading "./" dropped and with '\\' separators, and the
    // arguments keep the space in "a b" and the empty string as entries of their own.
    ASSERT_TRUE(stubConfigFromSettings(running("./product/bin/setup.sh", {"a b", ""}), PathStyle::posix, &config, &error));
    EXPECT_EQ(config.programPlace, ProgramPlace::belowDestination);
    EXPECT_EQ(config.program, "product\\bin\\setup.sh");
    EXPECT_EQ(config.programArguments, (std::vector<std::string>{"a b", ""}));
    // A bare name with no separator is looked up on the system path.
    ASSERT_TRUE(stubConfigFromSettings(running("sh"), PathStyle::posix, &config, &error));
    EXPECT_EQ(config.programPlace, ProgramPlace::systemPath);
    SfxSettings settings;
    settings.folder = "%TEMP%\\x";
    settings.noAsk = true;
    settings.english = true;
    // config is reused from the calls before, yet programPlace ends at none, so settings without a
    // run reset it rather than keeping systemPath; noAsk turns into askFolder false.
    ASSERT_TRUE(stubConfigFromSettings(settings, PathStyle::windows, &config, &error));
    EXPECT_FALSE(config.askFolder);
    EXPECT_EQ(config.language, StubLanguage::english);
    EXPECT_EQ(config.programPlace, ProgramPlace::none);
}

// A stored file given only by its stored name (with '\\' separators) and its Unix permission bits.
WriterInput stored(const std::string& name, uint32_t permissions) {
    WriterInput input;
    input.name = name;
    input.permissions = permissions;
    return input;
}

TEST(SfxConfig, AProgramBelowTheDestinationMustBeAStoredFileItsOwnerMayRun) {
    // setup.sh may be run by its owner (0755) and data.txt may not (0644); Setup.exe has no bits
    // at all; tool is a stored file whose name a system-path program can collide with.
    const std::vector<WriterInput> inputs = {stored("product\\setup.sh", 0755), stored("product\\data.txt", 0644),
                                             stored("product\\Setup.exe", 0), stored("tool", 0755)};
    struct Case {
        const char* program;
        ProgramPlace place;
        PathStyle style;
        const char* error;  // nullptr: accepted
        const char* note;   // nullptr: none
    };
    // On POSIX the name must match exactly in case (SETUP.SH fails) and carry the owner's execute
    // bit; on Windows case is ignored and Setup.exe passes with no permissions.
    const Case cases[] = {
        {"product\\setup.sh", ProgramPlace::belowDestination, PathStyle::posix, nullptr, nullptr},
        {"product\\data.txt", ProgramPlace::belowDestination, PathStyle::posix, "not executable by its owner", nullptr},
        {"product\\SETUP.SH", ProgramPlace::belowDestination, PathStyle::posix, "names no stored file", nullptr},
        {"product\\SETUP.EXE", ProgramPlace::belowDestination, PathStyle::windows, nullptr, nullptr},
        {"product\\missing.exe", ProgramPlace::belowDestination, PathStyle::windows, "names no stored file", nullptr},
        {"tool", ProgramPlace::systemPath, PathStyle::posix, nullptr, "the stored file of that name is run as --run ./tool"},
        {"sh", ProgramPlace::systemPath, PathStyle::posix, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        StubConfig config;
        // config is filled by hand, without stubConfigFromSettings, so program is already in its
        // stored '\\' form.
        config.programPlace = c.place;
        config.program = c.program;
        std::string error;
        std::string note;
        // checkStoredProgram must return true exactly when no error is expected.
        EXPECT_EQ(checkStoredProgram(config, c.style, inputs, &error, &note), c.error == nullptr) << c.program;
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.program << ": " << error;
        }
        // When no note is expected, the note must stay empty.
        if (c.note == nullptr) {
            EXPECT_TRUE(note.empty()) << c.program << ": " << note;
        } else {
            EXPECT_NE(note.find(c.note), std::string::npos) << c.program << ": " << note;
        }
    }
    // The message names the program as its user wrote it on Linux.
    StubConfig config;
    config.programPlace = ProgramPlace::belowDestination;
    config.program = "product\\gone.sh";
    std::string error;
    std::string note;
    EXPECT_FALSE(checkStoredProgram(config, PathStyle::posix, inputs, &error, &note));
    // The stored "product\\gone.sh" is reported with '/' for a POSIX stub.
    EXPECT_NE(error.find("'product/gone.sh'"), std::string::npos) << error;
}

TEST(SfxConfig, TheListingShowsEverySettingVisibly) {
    StubConfig config;
    // The title carries an escape sequence, so the test can check that neither output passes the
    // control character through raw.
    config.title = "Setup\x1b[2J";
    config.language = StubLanguage::english;
    config.destination = "$HOME/product";
    config.askFolder = false;
    config.programPlace = ProgramPlace::belowDestination;
    config.program = "product\\setup.sh";
    config.programArguments = {"a b", "-v"};
    // In the text listing the escape shows as \x1b, the program takes '/' for a POSIX stub, and an
    // argument with a space is quoted.
    EXPECT_EQ(describeStubConfig(config, StubConfigStatus::read, PathStyle::posix),
              "Self-extractor settings\n"
              "  title     Setup\\x1b[2J\n"
              "  language  English\n"
              "  folder    $HOME/product (restored into without asking)\n"
              "  runs      product/setup.sh \"a b\" -v\n"
              "            (found below the destination; run in the destination once every file is restored)\n");
    EXPECT_EQ(stubConfigJson(config, StubConfigStatus::read, PathStyle::windows),
              "{\"language\": \"en\", \"title\": \"Setup\\u001b[2J\", \"folder\": \"$HOME/product\", \"ask\": false, "
              "\"run\": [\"product\\\\setup.sh\", \"a b\", \"-v\"], \"runFrom\": \"destination\"}");
    // An empty record produces no output in either form, while a damaged one still produces text
    // that says so.
    EXPECT_EQ(describeStubConfig(StubConfig(), StubConfigStatus::empty, PathStyle::posix), "");
    EXPECT_EQ(stubConfigJson(StubConfig(), StubConfigStatus::empty, PathStyle::posix), "");
    EXPECT_NE(describeStubConfig(StubConfig(), StubConfigStatus::damaged, PathStyle::posix).find("damaged"),
              std::string::npos);
}

}  // namespace
