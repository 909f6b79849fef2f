// What the reader tells and asks its caller while it loads a catalogue and restores entries: one
// object the caller owns, whose calls carry the entry they concern. The defaults are what a caller
// that wants to hear nothing gets: header questions refused, existing outputs overwritten unasked,
// no stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The header questions, asked while loading: the version digit is none this reader knows (read as
// "QZA0" when allowed), the header is enciphered and no password was given, the header does not
// decipher with the password, or the header fails its CRC check.
enum class CatalogQuestion { unknownVersion, passwordNeeded, wrongPassword, crcFailed };

// What becomes of an output that exists already.
enum class ExistingAnswer { overwrite, skip, stop };

// Each call and question of ExtractionEvents by kind, for callers that decide or record by kind
// alone (the self-extractor's table of answers, the tests' log).
enum class ExtractionEventKind {
    entryStarting,
    fileCrcFailed,
    catalogCrcFailed,
    unknownVersion,
    outputExists,
    writeFailed,
    passwordNeeded,
    wrongPassword,
    entryPasswordMissing,
};

class ExtractionEvents {
public:
    virtual ~ExtractionEvents() = default;

    // True reads on; false refuses the header (the load fails as headerRefused).
    virtual bool catalogGoOn(CatalogQuestion) { return false; }
    // Paths are system paths (UTF-8, '\' separators; see platform_fs.h), the entry's output path.
    // Told for each selected entry before its output is made (for a test run, before it is read).
    virtual void entryStarting(size_t /*index*/, const std::string& /*outputPath*/) {}
    // Asked when something (a file, a link, anything) is at the entry's output path.
    virtual ExistingAnswer outputExists(size_t /*index*/, const std::string& /*outputPath*/) {
        return ExistingAnswer::overwrite;
    }
    // The entry's restored bytes fail their CRC check; the run goes on.
    virtual void fileCrcFailed(size_t /*index*/, const std::string& /*outputPath*/) {}
    // The entry's output could not be made or written, for the system's reason systemError (0: none
    // to tell, such as a name that is no text); the run fails.
    virtual void writeFailed(size_t /*index*/, const std::string& /*outputPath*/, uint32_t /*systemError*/) {}
    // The entry is enciphered and no password was given; the run fails.
    virtual void entryPasswordMissing(size_t /*index*/) {}
    // Restored bytes so far of the run's total (the entries' sizes added up modulo 2^32).
    virtual void progress(uint32_t /*done*/, uint32_t /*total*/) {}
    // Asked before each entry, each block and each stored chunk: false stops the run where it is
    // (the file being written is taken back, the files already restored stay).
    virtual bool keepGoing() { return true; }
};
