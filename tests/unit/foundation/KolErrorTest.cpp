// The last-error record and KolException.
#include "KolError.h"

#include <gtest/gtest.h>

namespace {

// reportError returns 0 after recording, and the test expects kKolErrorKindLibrary to be recorded
// as kind 0.
TEST(KolError, ReportRecordsAndReturnsZero) {
    KolLastError& record = kolLastError();
    EXPECT_EQ(reportError(kKolErrorKindLibrary, KOLERR_FILE, "first"), 0);
    EXPECT_EQ(record.lastErrorKind, 0);
    EXPECT_EQ(record.lastErrorCode, KOLERR_FILE);
    EXPECT_EQ(record.lastErrorMessage, "first");
    // Each report overwrites the whole record.
    EXPECT_EQ(reportError(3, KOLERR_NOMEMORY, ""), 0);
    EXPECT_EQ(record.lastErrorKind, 3);
    EXPECT_EQ(record.lastErrorCode, KOLERR_NOMEMORY);
    EXPECT_EQ(record.lastErrorMessage, "");
}

TEST(KolError, ThrowModeRaisesAfterRecording) {
    KolLastError& record = kolLastError();
    // The mode lives in the shared record, so it is saved and put back at the end; ADD_FAILURE
    // does not abort, so the restore runs even when nothing is thrown.
    const uint32_t saved = record.errorMode;
    record.errorMode = kKolErrorModeThrow;
    try {
        reportError(0, KOLERR_HWND, "window");
        ADD_FAILURE() << "no exception";
    } catch (const KolException& e) {
        EXPECT_EQ(e.kind, 0);
        EXPECT_EQ(e.code, KOLERR_HWND);
        EXPECT_EQ(e.message, "window");
    }
    // The record holds the code by the time the exception leaves, so a catcher can still read the
    // last error.
    EXPECT_EQ(record.lastErrorCode, KOLERR_HWND);
    // Other bits record without raising.
    record.errorMode = 1;
    EXPECT_EQ(reportError(0, KOLERR_FILE, ""), 0);
    record.errorMode = saved;
}

TEST(KolError, ExceptionConstructors) {
    // The one-argument constructor takes only the code, leaving kind 0 and the message empty;
    // KOLERR_SHORT_WRITE is expected to be 7.
    const KolException shortWrite(KOLERR_SHORT_WRITE);
    EXPECT_EQ(shortWrite.kind, 0);
    EXPECT_EQ(shortWrite.code, 7);
    EXPECT_TRUE(shortWrite.message.empty());
    const KolException full(2, 5, "text");
    const KolException copy = full;
    EXPECT_EQ(copy.kind, 2);
    EXPECT_EQ(copy.code, 5);
    EXPECT_EQ(copy.message, "text");
}

}  // namespace
