// Fuzz target: the header load. Byte 0 chooses the reader's options and the events' answers; the
// rest is the archive. A load must fail cleanly or leave lists that agree with each other.
#include <cstdint>
#include <cstdlib>

#include "ArchiveReader.h"
#include "FuzzScratch.h"

namespace {

// Every header question answered alike.
struct SameAnswer : ExtractionEvents {
    bool goOn = true;
    bool catalogGoOn(CatalogQuestion) override { return goOn; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    const std::string path = fuzz::writeScratchFile("header.qza", data + 1, size - 1);

    ArchiveReader reader;
    reader.setArchivePath(path);
    reader.options.verifyCatalogCrc = options & 1;
    reader.options.headerPasswordGiven = (options >> 1) & 1;
    SameAnswer answers;
    answers.goOn = ((options >> 2) & 1) == 0;
    reader.options.events = (options & 8) != 0 ? nullptr : &answers;
    if ((options & 16) != 0) reader.options.password = "fuzz";
    if (reader.loadCatalog() == 1) {
        const Catalog& catalog = reader.catalog();
        uint32_t total = 0;
        uint64_t declared = 0;
        for (const ArchiveEntry& e : catalog.entries) {
            total += e.size;
            declared += e.size;
        }
        if (catalog.names.size() != catalog.entries.size() || total != catalog.totalSize ||
            declared != catalog.declaredBytes) {
            std::abort();
        }
        for (size_t i = 0; i < catalog.names.size(); ++i) {
            if (catalog.names[i].size() > 255) std::abort();
        }
    }
    return 0;
}
