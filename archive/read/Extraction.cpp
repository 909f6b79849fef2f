// Restoring the entries of a loaded archive below the destination folder: the run with its events,
// and the pumps that move bytes from the data area (deciphered, block-decoded) into the output files.
#include <algorithm>
#include <new>
#include <utility>

#include "ArchiveReader.h"
#include "ReadAhead.h"
#include "OutputFolders.h"
#include "Paths.h"
#include "platform_fs.h"

std::string ArchiveReader::destinationPrefix() const {
    // A system path is UTF-8, in which the bytes '\' and ':' are never part of another character.
    if (options.destinationPath.empty() || options.destinationPath.back() == '\\' || options.destinationPath.back() == ':') {
        return options.destinationPath;
    }
    return options.destinationPath + '\\';
}

// The one place where an entry's name joins the destination, as the text its safety was judged on
// (checkEntryNames). A name that is no text has no path to be written to (false); its path then
// holds a readable form for messages.
bool ArchiveReader::outputPathOf(size_t index, const std::string& prefix, OutputPlace* place) const {
    const std::string stored = catalog_.names.text(index);
    const uint32_t flags = catalog_.entries[index].flags;
    std::string utf8;
    const bool converted = qza::entryNameText(stored, flags, &utf8);
    place->path = prefix;
    place->path.append(converted ? utf8 : qza::readableEntryName(stored, flags));
    splitOutputName(utf8, &place->levels, &place->leaf);
    return converted;
}

// A run of blocks decoded ahead through the run's read-ahead, ended on every way out of the scope
// that began it (a failure, a stop, a short write's exception). A budget of 0, or none, leaves the
// blocks to be read and decoded in turn. Either way the run's records are counted from here.
class ArchiveReader::AheadRun {
public:
    AheadRun(ArchiveReader& reader, uint64_t budget) : reader_(reader) {
        reader_.runRestored_ = 0;
        if (reader_.blockAhead_ != nullptr && reader_.activeAhead_ == nullptr && budget != 0) {
            reader_.blockAhead_->startRun(reader_.dataPump_, budget);
            reader_.activeAhead_ = reader_.blockAhead_;
        }
    }
    ~AheadRun() {
        if (reader_.activeAhead_ != nullptr) {
            reader_.activeAhead_->endRun();
            reader_.activeAhead_ = nullptr;
        }
    }
    AheadRun(const AheadRun&) = delete;
    AheadRun& operator=(const AheadRun&) = delete;

private:
    ArchiveReader& reader_;
};

int32_t ArchiveReader::fail(ReaderFailure cause, std::string detail) {
    outcome_.failure = cause;
    outcome_.detail = std::move(detail);
    return 0;
}

int32_t ArchiveReader::failData(BlockError cause) {
    outcome_.blockError = cause;
    return fail(ReaderFailure::dataDamaged, outcome_.detail);
}

// writeFailed told and a failed run: the output could not be made or written, for the system's
// reason cause (0: none to tell, such as a name that is no text).
int32_t ArchiveReader::failWrite(const std::string& outputPath, uint32_t cause) {
    outcome_.systemError = cause;
    eventsOrDefaults().writeFailed(currentEntry_, outputPath, cause);
    return fail(ReaderFailure::writeFailed, outputPath);
}

// The caller's keepGoing asked; a stop ends the run as interrupted where it is.
bool ArchiveReader::stopAsked() {
    if (eventsOrDefaults().keepGoing()) {
        return false;
    }
    fail(ReaderFailure::interrupted, outcome_.detail);
    return true;
}

uint64_t ArchiveReader::selectedBytes() const {
    uint64_t total = 0;
    for (size_t i = 0; i < catalog_.entries.size(); ++i) {
        total += isSelected(i) ? catalog_.entries[i].size : 0;
    }
    return total;
}

int32_t ArchiveReader::checkEntryNames() {
    outcome_.nameFault = qza::NameFault::none;
    for (size_t i = 0; i < catalog_.names.size(); ++i) {
        const qza::NameFault fault = qza::entryNameFault(catalog_.names.text(i), catalog_.entries[i].flags);
        if (fault != qza::NameFault::none) {
            outcome_.nameFault = fault;
            return fail(ReaderFailure::unsafeName, catalog_.nameText(i));
        }
    }
    return 1;
}

// The catalogue loaded when it is not yet, and the outcome begun afresh for this call, keeping the
// header questions of the load it rests on. False when the load fails.
bool ArchiveReader::beginCall() {
    if (!catalogLoaded_ && !loadCatalog()) {
        return false;
    }
    ReadOutcome fresh;
    fresh.passwordDoubted = outcome_.passwordDoubted;
    fresh.catalogCrcFailed = outcome_.catalogCrcFailed;
    outcome_ = std::move(fresh);
    return true;
}

int32_t ArchiveReader::anyOutputExists() {
    if (!beginCall()) {
        return 0;
    }
    if (!checkEntryNames()) {
        return 0;
    }
    // A file or a link (dangling or not) at an output's place exists; a folder level that is a link
    // or no folder is never looked through, and fails the entry when it is restored.
    const std::string prefix = destinationPrefix();
    OutputFolders folders(options.destinationPath);
    OutputPlace place;
    for (size_t i = 0; i < catalog_.names.size(); ++i) {
        if (!isSelected(i) || !outputPathOf(i, prefix, &place)) {
            continue;
        }
        const platform::Folder* folder = folders.reach(place.levels, false);
        if (folder != nullptr && platform::nodeKind(*folder, place.leaf) != platform::NodeKind::none) {
            return 1;
        }
    }
    return 0;
}

int32_t ArchiveReader::extractAll() {
    if (!beginCall()) {
        return 0;
    }
    if (!buffersReady()) {
        return fail(ReaderFailure::noBuffers);
    }
    // Every name is checked before the first folder or file is made.
    if (!checkEntryNames()) {
        return 0;
    }
    progressTotal = catalog_.totalSize;
    progressDone = 0;
    const int64_t dataStart = int64_t{options.archiveOffset} + catalog_.headerLength;
    if (dataStart > qza::kMaxArchiveOffset || !file->seek(static_cast<int32_t>(dataStart))) {
        outcome_.detail = "data area out of reach";
        return failData(BlockError::truncated);
    }
    blockRemaining = 0;
    blockPosition = 0;
    blocksHandedOut_ = 0;
    if (options.passwordGiven) {
        // Entry data is keyed without the header label.
        cipher.setKey(qza::passPhrase(options.password));
    }
    dataPump_.attach(file.get(), &cipher, &catalog_);
    // Later blocks' stages 1 and 2 run ahead on the workers (or interleaved on this thread); without
    // the memory for it, every block is read and decoded in turn. The read-ahead reads the work
    // buffers, and is stopped before this returns, so they are never released under it.
    std::unique_ptr<ReadAhead> ahead;
    if (options.readAhead) {
        ahead.reset(new (std::nothrow) ReadAhead(workBuffers(), options.workers));
        if (ahead && !ahead->ready()) ahead.reset();
    }
    outcome_.ranAhead = ahead != nullptr;
    OutputFolders folders(options.destinationPath);
    outputs_ = &folders;
    blockAhead_ = ahead.get();
    struct Detach {
        ArchiveReader& reader;
        ~Detach() {
            reader.outputs_ = nullptr;
            reader.blockAhead_ = nullptr;
        }
    } detach{*this};
    try {
        return extractEntries(destinationPrefix());
    } catch (const ShortWrite&) {
        // The entry's temporary file was taken back on the way out.
        return failWrite(outcome_.detail, outcome_.systemError);
    } catch (const std::bad_alloc&) {
        return fail(ReaderFailure::noMemory, outcome_.detail);
    }
}

int32_t ArchiveReader::extractEntries(const std::string& prefix) {
    if (catalog_.formatVersion == 1) {
        dataPump_.startSolid();
    }
    // Entries after the last selected one are not read at all.
    size_t walked = catalog_.names.size();
    while (!options.selected.empty() && walked != 0 && !isSelected(walked - 1)) {
        --walked;
    }
    uint64_t solidBytes = 0;
    if (catalog_.formatVersion == 1) {
        for (size_t i = 0; i < walked; ++i) {
            solidBytes += catalog_.entries[i].size;
        }
    }
    // Whether a later answer skips an existing output is not known yet: every compressed entry
    // that may be restored counts.
    stateNeededBefore_ = 0;
    for (size_t i = walked; i != 0; --i) {
        if (isSelected(i - 1) && (catalog_.entries[i - 1].flags & qza::kEntryCompressed) != 0) {
            stateNeededBefore_ = i - 1;
            break;
        }
    }
    // "QZA1" is one run of blocks across every entry; "QZA0" makes a run of each entry's blocks.
    const AheadRun solidRun(*this, solidBytes);
    encipheredChecked_ = false;
    if (!options.testOnly && !proveBeforeWriting(prefix, solidBytes)) {
        return 0;
    }
    int64_t dataConsumed = 0;
    for (size_t i = 0; i < walked; ++i) {
        if (!extractEntry(i, prefix, dataConsumed)) {
            return 0;
        }
    }
    outcome_.detail.clear();
    return 1;
}

// Before anything is written: in "QZA1" the data's first record is decoded (and kept for the entry
// that needs it); in "QZA0" the first enciphered entry's first record decodes, or its stored data
// matches its CRC. 0 (the failure set) when not: a wrong password, or damage. So a wrong password, or
// a first record that is damaged, leaves the destination as it was.
int32_t ArchiveReader::proveBeforeWriting(const std::string& prefix, uint64_t solidBytes) {
    if (solidBytes != 0 && !decodeFirstRecord(prefix)) {
        return 0;
    }
    return catalog_.formatVersion != 0 || checkFirstEnciphered(prefix);
}

// "QZA1": the data's first record decoded before the first output is made, and left in the
// block output for the entry that needs it. A record of enciphered data that does not decode is taken
// for a wrong password.
int32_t ArchiveReader::decodeFirstRecord(const std::string& prefix) {
    size_t first = 0;
    while (catalog_.entries[first].size == 0) {
        ++first;
    }
    const bool enciphered = (catalog_.entries[first].flags & qza::kEntryEnciphered) != 0;
    if (enciphered && !options.passwordGiven) {
        return 1;  // the entry itself reports the missing password
    }
    const BlockResult block = nextBlock();
    if (block.ok() && block.length != 0 && block.length <= qzf::kOutputBufferBytes) {
        blockRemaining = static_cast<int32_t>(block.length);
        blockPosition = 0;
        return 1;
    }
    outcome_.failedBlock = blocksHandedOut_;
    outcome_.blockError = block.ok() ? BlockError::corrupt : block.error;
    OutputPlace place;
    outputPathOf(first, prefix, &place);
    return fail(enciphered ? ReaderFailure::wrongPassword : ReaderFailure::dataDamaged, place.path);
}

// "QZA0": before anything is written, the first enciphered entry's first record is decoded
// (compressed) or its whole data checked against its CRC (stored); with a wrong password neither
// passes. Each entry is found and keyed anew when its turn comes, so nothing of this stays.
int32_t ArchiveReader::checkFirstEnciphered(const std::string& prefix) {
    int64_t consumed = 0;
    size_t index = 0;
    while (index < catalog_.entries.size() && !(catalog_.entries[index].flags & qza::kEntryEnciphered)) {
        consumed += catalog_.entries[index].packedSize;
        ++index;
    }
    if (index == catalog_.entries.size() || !options.passwordGiven || catalog_.entries[index].size == 0) {
        return 1;
    }
    const ArchiveEntry& entry = catalog_.entries[index];
    currentEntry_ = index;
    runningCrc = 0;
    if (!deliverStart(index, consumed)) {
        return 0;
    }
    bool good;
    if (entry.flags & qza::kEntryCompressed) {
        const BlockResult block = nextBlock();
        good = block.ok() && block.length != 0 && block.length <= entry.size;
        blocksHandedOut_ = 0;
    } else {
        good = copyStored(nullptr, entry.size) &&
               (!options.verifyFileCrc || !(entry.flags & qza::kEntryHasCrc) || runningCrc == entry.crc);
    }
    runningCrc = 0;
    if (good) {
        return 1;
    }
    if (outcome_.failure == ReaderFailure::interrupted) {
        return 0;  // stopped while checking: no verdict on the password
    }
    OutputPlace place;
    outputPathOf(index, prefix, &place);
    return fail(ReaderFailure::wrongPassword, place.path);
}

// Each entry passes through: output path, its folder (levels opened or made below the destination,
// never through a link), entryStarting, existence settled (overwrite, skip or stop), temporary file
// created, data delivered, CRC checked, time and attributes set, file renamed into place and closed.
int32_t ArchiveReader::extractEntry(size_t index, const std::string& prefix, int64_t& dataConsumed) {
    currentEntry_ = index;
    if (stopAsked()) {
        return 0;
    }
    OutputPlace place;
    const bool nameConverted = outputPathOf(index, prefix, &place);
    const std::string& outputPath = place.path;
    if (!isSelected(index)) {
        outcome_.detail = outputPath;
        return skipEntry(index, dataConsumed);
    }
    if (options.testOnly) {
        eventsOrDefaults().entryStarting(index, outputPath);
        runningCrc = 0;
        outcome_.detail = outputPath;
        if (!deliverEntry(index, nullptr, dataConsumed)) {
            return 0;
        }
        noteCrc(index, outputPath);
        dataConsumed += catalog_.entries[index].packedSize;
        return 1;
    }
    if (!nameConverted) {
        // Nothing can be created under a name that is no text; the run fails as for a file that
        // cannot be created.
        return failWrite(outputPath, 0);
    }
    const platform::Folder* folder = outputs_->reach(place.levels, true);
    const uint32_t folderError = folder == nullptr ? platform::lastSystemError() : 0;
    eventsOrDefaults().entryStarting(index, outputPath);
    runningCrc = 0;
    outcome_.detail = outputPath;
    if (folder == nullptr) {
        // A level missing and not made, a link or no folder.
        return failWrite(outputPath, folderError);
    }
    switch (settleExisting(index, outputPath, platform::nodeKind(*folder, place.leaf))) {
    case ExistingAnswer::stop: return fail(ReaderFailure::stopped, outputPath);
    case ExistingAnswer::skip: return skipEntry(index, dataConsumed);
    case ExistingAnswer::overwrite: break;
    }
    StagedOutputs& outputs = options.staging != nullptr ? *options.staging : defaultStaging_;
    StagedOutput output(outputs, *folder, place.leaf);
    if (!output.create()) {
        return failWrite(outputPath, output.systemError);
    }
    const ArchiveEntry& entry = catalog_.entries[index];
    // "QZA0": the first enciphered entry tells whether the password is right.
    const bool passwordCheck =
        catalog_.formatVersion == 0 && (entry.flags & qza::kEntryEnciphered) && !encipheredChecked_;
    encipheredChecked_ = encipheredChecked_ || passwordCheck;
    if (!deliverEntry(index, &output.file, dataConsumed)) {
        if (passwordCheck && outcome_.failure == ReaderFailure::dataDamaged) {
            outcome_.failure = ReaderFailure::wrongPassword;
        }
        return 0;
    }
    const bool crcFailed = !crcMatches(entry);
    if (crcFailed && passwordCheck) {
        return fail(ReaderFailure::wrongPassword, outputPath);
    }
    noteCrc(index, outputPath);
    if (crcFailed && !outputs.keepBroken) {
        output.discard();
    } else if (!output.commit(entry)) {
        return failWrite(outputPath, output.systemError);
    }
    dataConsumed += entry.packedSize;
    return 1;
}

bool ArchiveReader::crcMatches(const ArchiveEntry& entry) const {
    return !options.verifyFileCrc || !(entry.flags & qza::kEntryHasCrc) || runningCrc == entry.crc;
}

// fileCrcFailed for an entry whose restored bytes fail their CRC check; the run goes on.
void ArchiveReader::noteCrc(size_t index, const std::string& outputPath) {
    if (!crcMatches(catalog_.entries[index])) {
        ++outcome_.crcFailures;
        eventsOrDefaults().fileCrcFailed(index, outputPath);
    }
}

// outputExists asked for an output that exists (a file, a link, anything); nothing there is written.
ExistingAnswer ArchiveReader::settleExisting(size_t index, const std::string& outputPath, platform::NodeKind existing) {
    if (existing == platform::NodeKind::none) {
        return ExistingAnswer::overwrite;
    }
    return eventsOrDefaults().outputExists(index, outputPath);
}

// Stage 3's position table and the block output buffer carry over from entry to entry in both
// versions (the writer's encoder mirrors them, stored copies included), so a skipped entry is
// decoded and dropped while a compressed entry that will be restored follows it. Past the last such
// entry one of "QZA0" costs no reading, since every entry is found by the sum of packed sizes.
// Either way dataConsumed moves past the entry.
int32_t ArchiveReader::skipEntry(size_t index, int64_t& dataConsumed) {
    if ((catalog_.formatVersion == 1 || index < stateNeededBefore_) && !deliverEntry(index, nullptr, dataConsumed)) {
        return 0;
    }
    dataConsumed += catalog_.entries[index].packedSize;
    return 1;
}

// The entry's bytes from the data area into output (none: a test run), checked and counted.
int32_t ArchiveReader::deliverEntry(size_t index, SystemFile* output, int64_t dataConsumed) {
    const ArchiveEntry& entry = catalog_.entries[index];
    const bool enciphered = (entry.flags & qza::kEntryEnciphered) != 0;
    dataPump_.enterEntry(index);
    if (enciphered && !options.passwordGiven) {
        eventsOrDefaults().entryPasswordMissing(index);
        return fail(ReaderFailure::passwordMissing, outcome_.detail);
    }
    if (catalog_.formatVersion == 1) {
        return copySolid(output, entry.size);
    }
    if (!deliverStart(index, dataConsumed)) {
        return 0;
    }
    return (entry.flags & qza::kEntryCompressed) ? copyBlocks(output, entry.size) : copyStored(output, entry.size);
}

// "QZA0": the data of the entry found by the packed sizes before it, and keyed when enciphered.
int32_t ArchiveReader::deliverStart(size_t index, int64_t dataConsumed) {
    const int64_t position = int64_t{options.archiveOffset} + catalog_.headerLength + dataConsumed;
    if (position > qza::kMaxArchiveOffset || !file->seek(static_cast<int32_t>(position))) {
        return failData(BlockError::truncated);
    }
    dataPump_.enterEntry(index);
    if ((catalog_.entries[index].flags & qza::kEntryEnciphered) != 0) {
        // Each enciphered entry of this version has a keystream of its own.
        const std::string name = catalog_.names.text(index);
        cipher.setKey(qza::entryKeyText(options.password, name));
    }
    return 1;
}

void ArchiveReader::writeOutput(SystemFile* output, const uint8_t* bytes, uint32_t count) {
    if (options.verifyFileCrc) {
        runningCrc = crcTable.update(bytes, count, runningCrc);
    }
    if (output && output->write(bytes, count) != count) {
        outcome_.systemError = platform::lastSystemError();
        throw ShortWrite();
    }
}

void ArchiveReader::reportProgress(uint32_t count) {
    progressDone += count;
    eventsOrDefaults().progress(progressDone, progressTotal);
}

BlockResult ArchiveReader::nextBlock() {
    BlockResult block;
    if (activeAhead_ != nullptr) {
        block = activeAhead_->next(blockOutput.get(), positionTable.get());
    } else {
        dataPump_.startRecord(runRestored_);
        block = readBlock(workBuffers(), dataPump_);
        runRestored_ += block.length;
    }
    ++blocksHandedOut_;
    if (!block.ok()) {
        outcome_.failedBlock = blocksHandedOut_;
    }
    return block;
}

BlockBuffers ArchiveReader::workBuffers() const {
    BlockBuffers buffers;
    buffers.record = blockRecord.get();
    buffers.output = blockOutput.get();
    buffers.symbols = symbolBuffer.get();
    buffers.transform = transformBuffer.get();
    buffers.successor = successorVector.get();
    buffers.positionTable = positionTable.get();
    buffers.models = symbolModels.get();
    return buffers;
}

int32_t ArchiveReader::copyStored(SystemFile* output, uint32_t size) {
    while (size != 0) {
        if (stopAsked()) {
            return 0;
        }
        const uint32_t chunk = std::min(size, qza::kStoredChunkBytes);
        if (dataPump_.read(blockOutput.get(), chunk) != chunk) {
            return failData(BlockError::truncated);
        }
        writeOutput(output, blockOutput.get(), chunk);
        size -= chunk;
    }
    return 1;
}

int32_t ArchiveReader::copyBlocks(SystemFile* output, uint32_t size) {
    // An entry of this version ends where its blocks restore its size; nothing past it is read ahead.
    const AheadRun entryRun(*this, size);
    while (size != 0) {
        if (stopAsked()) {
            return 0;
        }
        const BlockResult block = nextBlock();
        if (!block.ok()) {
            return failData(block.error);
        }
        // A record restoring nothing would never finish the entry; one restoring more than the
        // entry has left would belong to two entries, which this version never allows.
        if (block.length == 0 || block.length > size) {
            outcome_.failedBlock = blocksHandedOut_;
            return failData(BlockError::corrupt);
        }
        writeOutput(output, blockOutput.get(), block.length);
        size -= block.length;
        reportProgress(block.length);
    }
    return 1;
}

int32_t ArchiveReader::copySolid(SystemFile* output, uint32_t size) {
    while (size != 0) {
        if (blockRemaining == 0) {
            if (stopAsked()) {
                return 0;
            }
            const BlockResult block = nextBlock();
            if (!block.ok()) {
                return failData(block.error);
            }
            if (block.length == 0 || block.length > qzf::kOutputBufferBytes) {
                outcome_.failedBlock = blocksHandedOut_;
                return failData(BlockError::corrupt);
            }
            blockRemaining = static_cast<int32_t>(block.length);
            blockPosition = 0;
        }
        const uint32_t chunk = std::min(size, static_cast<uint32_t>(blockRemaining));
        // Without an output file the bytes are dropped (a skipped entry), unless a test run checks them.
        if (output || options.testOnly) {
            writeOutput(output, blockOutput.get() + blockPosition, chunk);
        }
        blockRemaining -= static_cast<int32_t>(chunk);
        blockPosition += static_cast<int32_t>(chunk);
        size -= chunk;
        reportProgress(chunk);
    }
    return 1;
}
