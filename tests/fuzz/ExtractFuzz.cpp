// Fuzz target: a whole extraction of an archive into a fresh folder. Byte 0 chooses the format-level
// options (password given, overwrite answer, test-only); the rest is the archive. Whatever it holds,
// nothing may appear outside the destination folder, nor in the program's own folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ArchiveReader.h"
#include "FuzzScratch.h"
#include "Paths.h"
#include "platform_fs.h"

namespace {

// Header questions go on; an existing output is answered as byte 0 chose.
struct FuzzAnswers : ExtractionEvents {
    ExistingAnswer existing = ExistingAnswer::overwrite;
    bool catalogGoOn(CatalogQuestion) override { return true; }
    ExistingAnswer outputExists(size_t, const std::string&) override { return existing; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    const std::string& scratch = fuzz::scratchFolder();
    const std::string archive = fuzz::writeScratchFile("extract.qza", data + 1, size - 1);
    const std::string destNative = scratch + "/dest";
    fuzz::removeTree(destNative);
    std::string dest;
    if (!platform::systemPathFromNative(destNative, &dest)) std::abort();
    // Relative names would resolve against the program's own folder: it must gain nothing either.
    const std::string programNative = platform::nativePathFromSystem(programFolder());
    std::string programBefore;
    size_t programCount = 0;
    if (!fuzz::folderMembers(programNative, &programBefore, &programCount)) std::abort();

    {
        ArchiveReader reader;
        if (reader.allocateBuffers() != 1) std::abort();
        reader.setArchivePath(archive);
        reader.options.destinationPath = dest;
        reader.options.passwordGiven = options & 1;
        reader.options.headerPasswordGiven = (options >> 1) & 1;
        reader.options.testOnly = (options >> 2) & 1;
        FuzzAnswers answers;
        const ExistingAnswer existing[] = {ExistingAnswer::overwrite, ExistingAnswer::skip, ExistingAnswer::stop,
                                           ExistingAnswer::overwrite};
        answers.existing = existing[(options >> 3) & 3];
        reader.options.events = (options & 32) != 0 ? nullptr : &answers;
        reader.anyOutputExists();
        reader.extractAll();
        reader.releaseBuffers();
    }

    std::string members;
    size_t count = 0;
    if (!fuzz::folderMembers(scratch, &members, &count)) std::abort();
    for (size_t start = 0; start < members.size();) {
        size_t end = members.find('\n', start);
        std::string name = members.substr(start, end - start);
        if (name != "extract.qza" && name != "dest" && name != "header.qza") {
            std::fprintf(stderr, "extraction wrote outside its destination: %s\n", name.c_str());
            std::abort();
        }
        start = end + 1;
    }
    std::string programAfter;
    if (!fuzz::folderMembers(programNative, &programAfter, &programCount)) std::abort();
    if (programAfter != programBefore) {
        std::fprintf(stderr, "extraction wrote into the program's folder\n");
        std::abort();
    }
    fuzz::removeTree(destNative);
    return 0;
}
