// The causes a block record can fail with, shared by every decoding stage and by the reader, which
// turns any of them into a failed run and keeps it for the message.
#pragma once

enum class BlockError {
    none,
    truncated,    // the data stream ended inside the record
    corrupt,      // a field or a decoded value breaks the format's limits
    unsupported,  // unknown tag
    tooLarge,     // a length beyond what the buffers hold
    io,           // the data stream failed
};

// "corrupt record", "truncated record", ...: the cause as messages name it.
inline const char* blockErrorText(BlockError error) {
    switch (error) {
    case BlockError::none: return "no error";
    case BlockError::truncated: return "truncated record";
    case BlockError::corrupt: return "corrupt record";
    case BlockError::unsupported: return "unsupported record";
    case BlockError::tooLarge: return "record too large";
    case BlockError::io: return "read error";
    }
    return "damaged record";
}
