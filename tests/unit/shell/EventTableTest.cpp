// The shell's answer and message for every event the reader can raise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "EventTable.h"
#include "ShellTexts.h"

namespace {

struct EventCase {
    ReaderEvent event;
    const char* message;  // expected text, or nullptr for a silent answer
    bool refuses;
    bool runFails;  // the run ends with a failure exit code, even when the reader goes on
};

TEST(EventTable, AnswersAndMessagesFollowTheEventAlone) {
    const EventCase cases[] = {
        {ReaderEvent::entryStarting, nullptr, false, false},
        // A file's CRC error: the reader goes on with the next file, but the run has failed.
        {ReaderEvent::fileCrcFailed, kCrcErrorMessage, true, true},
        {ReaderEvent::catalogCrcFailed, kCrcErrorMessage, true, true},
        {ReaderEvent::unknownVersion, nullptr, false, false},
        // Not refused: the existing file is overwritten, the user having been asked once before the run.
        {ReaderEvent::outputExists, nullptr, false, false},
        {ReaderEvent::writeFailed, kWriteFailedMessage, true, true},
        // The password events go on silently: this program has no way to ask for one (a missing
        // password stops the run, which fails it there).
        {ReaderEvent::passwordNeeded, nullptr, false, false},
        {ReaderEvent::wrongPassword, nullptr, false, false},
        {ReaderEvent::entryPasswordMissing, nullptr, false, false},
    };
    for (const EventCase& c : cases) {
        const EventDecision d = decideEvent(c.event);
        const int kind = static_cast<int>(c.event);
        EXPECT_EQ(d.refuses, c.refuses) << "event " << kind;
        EXPECT_EQ(d.runFails, c.runFails) << "event " << kind;
        if (c.message == nullptr) {
            EXPECT_EQ(d.message, nullptr) << "event " << kind;
        } else {
            ASSERT_NE(d.message, nullptr) << "event " << kind;
            EXPECT_STREQ(d.message, c.message) << "event " << kind;
        }
    }
}

// The texts are the program's own and must reach the user byte for byte; a slip in an escape (a
// greedy \x swallowing the next letter) changes the bytes, so they are checked as a whole here.
TEST(EventTable, MessagesAreTheExactShiftJisBytes) {
    struct TextCase {
        const char* text;
        const char* hex;
    };
    const TextCase cases[] = {
        {kCrcErrorMessage, "435243204572726f7220837483408343838b82aa89f382ea82c482a282dc82b78142"},
        {kWriteFailedMessage, "837483408343838b82cc8f9182ab8d9e82dd82c98eb8947382b582dc82b582bd8142"},
        {kFailureMessage, "959c8cb38f88979d82c98eb8947382b582dc82b582bd8142"},
        {kOverwriteQuestion,
         "8f6f97cd90e682c9837483408343838b82aa81418af982c991b68ddd82b582dc82b781420a"
         "8fe38f9182ab82b582dc82b782a98148"},
        {kMessageCaption, "82a882b582e782b9"},
        {kBrowseCaption, "93578a4a90e683748348838b835f82cc914991f0"},
        {kWindowTitle, "515a412053656c6620457874726163746572"},
    };
    for (const TextCase& c : cases) {
        std::string hex;
        for (size_t i = 0; i < std::strlen(c.text); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c.text[i]));
            hex += pair;
        }
        EXPECT_EQ(hex, c.hex);
    }
}

}  // namespace
