// How the shell answers each event of the reader, decided on the event code alone.
#pragma once
#include <cstdint>

struct EventDecision {
    const char* message = nullptr;  // CP932 text to show with an OK button first, or none
    int32_t answer = 0;
};

// Below 20: 0. 20 and 21 (file and header CRC errors): the CRC message, 1. 25 (write failed): the
// write-failure message, 1. Everything else, including the password events, is answered 0 silently.
EventDecision decideEvent(int32_t code);
