// The shell's event table.
#include "EventTable.h"

#include "ShellTexts.h"

// Every kind is listed and there is no default case, so a value outside these cases leaves the
// default decision: go on, without a message.
EventDecision decideEvent(ReaderEvent event) {
    EventDecision decision;
    switch (event) {
    case ReaderEvent::fileCrcFailed:
    case ReaderEvent::catalogCrcFailed:
        // The pointer itself is kept, not a copy, because shellText finds the English counterpart
        // by comparing this address.
        decision.message = kCrcErrorMessage;
        decision.refuses = true;
        decision.runFails = true;
        break;
    case ReaderEvent::writeFailed:
        decision.message = kWriteFailedMessage;
        decision.refuses = true;
        decision.runFails = true;
        break;
    case ReaderEvent::entryStarting:
    case ReaderEvent::unknownVersion:
    case ReaderEvent::outputExists:
    case ReaderEvent::passwordNeeded:
    case ReaderEvent::wrongPassword:
    case ReaderEvent::entryPasswordMissing:
        break;
    }
    return decision;
}
