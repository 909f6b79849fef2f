// The one form of qza's messages on standard error.
#include "Commands.h"
#include "platform_console.h"

int reportFailure(const std::string& message) {
    reportNote(message);
    return exitFailure;
}

void reportNote(const std::string& message) {
    console::write(console::Stream::error, "qza: " + message + "\n");
}
