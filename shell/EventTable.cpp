// The shell's event table.
#include "EventTable.h"

#include "ArchiveReader.h"
#include "ShellTexts.h"

EventDecision decideEvent(int32_t code) {
    EventDecision decision;
    if (code < notifyFileCrcError) {
        return decision;
    }
    if (code == notifyFileCrcError || code == notifyCatalogCrcError) {
        decision.message = kCrcErrorMessage;
        decision.answer = 1;
        decision.runFails = true;
    } else if (code == notifyWriteFailed) {
        decision.message = kWriteFailedMessage;
        decision.answer = 1;
        decision.runFails = true;
    }
    return decision;
}
