// How the shell answers each event of the reader, decided on the kind of event alone.
#pragma once
#include "ExtractionEvents.h"

// The reader's events as the shell tells them apart.
using ReaderEvent = ExtractionEventKind;

struct EventDecision {
    const char* message = nullptr;  // CP932 text to show with an OK button first, or none
    bool refuses = false;           // a header question answered no (an existing output: never)
    bool runFails = false;          // the run as a whole has failed, even if the reader goes on
};

// File and header CRC failures: the CRC message, refused. A failed write: the write-failure
// message. Everything else, the password events included, goes on silently (an existing output is
// overwritten, the user having been asked once before the run). The three with a message fail the
// run: a file whose CRC is wrong was not restored as it was stored, although the reader goes on.
EventDecision decideEvent(ReaderEvent event);
