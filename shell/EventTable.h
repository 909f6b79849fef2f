// How the shell answers each event of the reader, decided on the event code alone.
#pragma once
#include <cstdint>

struct EventDecision {
    const char* message = nullptr;  // CP932 text to show with an OK button first, or none
    int32_t answer = 0;
    bool runFails = false;  // the run as a whole has failed, even if the reader goes on
};

// Below 20: 0. 20 and 21 (file and header CRC errors): the CRC message, 1. 25 (write failed): the
// write-failure message, 1. Everything else, including the password events, is answered 0 silently.
// The three with a message fail the run: a file whose CRC is wrong was not restored as it was
// stored, although the reader goes on with the next one.
EventDecision decideEvent(int32_t code);
