// Restoring the entries of a loaded archive below the destination folder: the run with its events,
// and the pumps that move bytes from the data area (deciphered, block-decoded) into the output files.
#include <algorithm>
#include <utility>

#include "ArchiveReader.h"
#include "KolError.h"
#include "Paths.h"
#include "platform_fs.h"

std::string ArchiveReader::destinationPrefix() const {
    // A system path is UTF-8, in which the bytes '\' and ':' are never part of another character.
    if (destinationPath.empty() || destinationPath.back() == '\\' || destinationPath.back() == ':') {
        return destinationPath;
    }
    return destinationPath + '\\';
}

// The one place where an entry's CP932 name joins the destination: its safety was judged on the
// CP932 bytes (checkEntryNames), and it becomes UTF-8 here. A name that is no CP932 text has no
// path to be written to (false); *path then holds a readable form for messages.
bool ArchiveReader::outputPathOf(size_t index, const std::string& prefix, std::string* path) const {
    std::string name;
    const bool converted = platform::utf8FromCp932(names[index], &name);
    *path = prefix;
    path->append(converted ? name : platform::readableFromCp932(names[index]));
    return converted;
}

// A run of blocks decoded ahead through blockAhead, ended on every way out of the scope that began
// it (a failure, a stop, a short write's exception). A budget of 0, or no blockAhead, leaves the
// blocks to be read and decoded in turn.
class ArchiveReader::AheadRun {
public:
    AheadRun(ArchiveReader& reader, uint64_t budget) : reader_(reader) {
        if (reader_.blockAhead != nullptr && reader_.activeAhead_ == nullptr && budget != 0) {
            reader_.blockAhead->begin(reader_.dataPump_, budget);
            reader_.activeAhead_ = reader_.blockAhead;
        }
    }
    ~AheadRun() {
        if (reader_.activeAhead_ != nullptr) {
            reader_.activeAhead_->end();
            reader_.activeAhead_ = nullptr;
        }
    }
    AheadRun(const AheadRun&) = delete;
    AheadRun& operator=(const AheadRun&) = delete;

private:
    ArchiveReader& reader_;
};

int32_t ArchiveReader::fail(ReaderFailure cause, std::string detail) {
    failure = cause;
    failureDetail = std::move(detail);
    return 0;
}

int32_t ArchiveReader::checkEntryNames() {
    for (const std::string& name : names) {
        if (!qza::isSafeEntryName(name)) {
            return fail(ReaderFailure::unsafeName, name);
        }
    }
    return 1;
}

int32_t ArchiveReader::anyOutputExists() {
    if (!headerLoaded && !loadCatalog()) {
        return 0;
    }
    failure = ReaderFailure::none;
    failureDetail.clear();
    if (!checkEntryNames()) {
        return 0;
    }
    const std::string prefix = destinationPrefix();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string outputPath;
        if (outputPathOf(i, prefix, &outputPath) && pathExists(outputPath)) {
            return 1;
        }
    }
    return 0;
}

int32_t ArchiveReader::extractAll() {
    if (!headerLoaded && !loadCatalog()) {
        return 0;
    }
    failure = ReaderFailure::none;
    failureDetail.clear();
    if (!buffersReady) {
        return fail(ReaderFailure::noBuffers);
    }
    // Every name is checked before the first folder or file is made.
    if (!checkEntryNames()) {
        return 0;
    }
    progressTotal = totalSize;
    progressDone = 0;
    const int64_t dataStart = int64_t{archiveOffset} + headerLength;
    if (dataStart > qza::kMaxArchiveOffset || !file->seek(static_cast<int32_t>(dataStart))) {
        return fail(ReaderFailure::dataDamaged, "data area out of reach");
    }
    blockRemaining = 0;
    blockPosition = 0;
    const std::string prefix = destinationPrefix();
    int64_t dataConsumed = 0;
    if (passwordGiven) {
        // Entry data is keyed without the header label.
        cipher.setKey(qza::passPhrase(password));
    }
    decipherData = 0;
    try {
        // The solid stream is read ahead only when that reads the same bytes as reading in turn.
        uint64_t solidBytes = 0;
        for (const ArchiveEntry& entry : entries) {
            solidBytes += entry.size;
        }
        const AheadRun solidRun(*this, formatVersion == 1 && solidRunMayReadAhead() ? solidBytes : 0);
        for (size_t i = 0; i < names.size(); ++i) {
            if (!extractEntry(i, prefix, dataConsumed)) {
                return 0;
            }
        }
        failureDetail.clear();
    } catch (const KolException& error) {
        // The entry's output file was closed on the way out; its partial contents stay.
        if (error.code == KOLERR_SHORT_WRITE) {
            if (notifyCallback) {
                notifyCallback(notifyWriteFailed, std::string());
            }
            return fail(ReaderFailure::writeFailed, failureDetail);
        }
        return fail(ReaderFailure::dataDamaged, error.message);
    }
    return 1;
}

int32_t ArchiveReader::extractEntry(size_t index, const std::string& prefix, int64_t& dataConsumed) {
    const ArchiveEntry& entry = entries[index];
    std::string outputPath;
    const bool nameConverted = outputPathOf(index, prefix, &outputPath);
    const bool writing = testOnly == 0;
    const bool enciphered = (entry.flags & qza::kEntryEnciphered) != 0;

    if (writing && !nameConverted) {
        // Nothing can be created under a name that is no text; the run fails as for a file that
        // cannot be created.
        if (notifyCallback) {
            notifyCallback(notifyWriteFailed, std::string());
        }
        return fail(ReaderFailure::writeFailed, outputPath);
    }
    if (writing) {
        const int32_t separator = lastSeparator(outputPath);
        if (separator >= 0) {
            createDirectories(outputPath.substr(0, static_cast<size_t>(separator)));
        }
    }
    if (notifyCallback) {
        notifyCallback(notifyEntryStart, outputPath);
    }
    runningCrc = 0;
    failureDetail = outputPath;

    if (writing && notifyCallback && pathExists(outputPath)) {
        const int32_t answer = notifyCallback(notifyOutputExists, outputPath);
        if (answer == answerStop) {
            return fail(ReaderFailure::stopped, outputPath);
        }
        if (answer == answerSkip) {
            if (formatVersion == 1) {
                // The stream must still move past the entry; its bytes are read the way they were
                // written, deciphered when the entry is enciphered.
                if (enciphered && !passwordGiven) {
                    notifyCallback(notifyEntryPasswordMissing, std::string());
                    return fail(ReaderFailure::passwordMissing, outputPath);
                }
                decipherData = enciphered ? 1 : 0;
                if (!copySolid(nullptr, entry.size)) {
                    return 0;
                }
            }
            dataConsumed += entry.packedSize;
            return 1;
        }
        if (answer == answerOverwrite) {
            platform::setFileAttributes(makeAbsolutePath(outputPath), platform::kAttributeNormal);
        }
    }

    KolFile output;
    KolFile* target = nullptr;
    if (writing) {
        if (!output.open(outputPath, 3)) {
            if (notifyCallback) {
                notifyCallback(notifyWriteFailed, std::string());
            }
            return fail(ReaderFailure::writeFailed, outputPath);
        }
        target = &output;
    }

    decipherData = enciphered ? 1 : 0;
    if (enciphered && !passwordGiven) {
        if (notifyCallback) {
            notifyCallback(notifyEntryPasswordMissing, std::string());
        }
        return fail(ReaderFailure::passwordMissing, outputPath);
    }

    int32_t delivered = 0;
    if (formatVersion == 1) {
        delivered = copySolid(target, entry.size);
    } else {
        const int64_t position = int64_t{archiveOffset} + headerLength + dataConsumed;
        if (position > qza::kMaxArchiveOffset || !file->seek(static_cast<int32_t>(position))) {
            return fail(ReaderFailure::dataDamaged, outputPath);
        }
        if (enciphered) {
            // Each enciphered entry of this version has a keystream of its own.
            cipher.setKey(qza::passPhrase(password) + names[index]);
        }
        delivered = (entry.flags & qza::kEntryCompressed) ? copyBlocks(target, entry.size)
                                                         : copyStored(target, entry.size);
    }
    if (!delivered) {
        return 0;
    }

    if (verifyFileCrc && (entry.flags & qza::kEntryHasCrc) && runningCrc != entry.crc && notifyCallback) {
        notifyCallback(notifyFileCrcError, outputPath);
    }
    if (writing) {
        platform::setLastWriteTime(output.handle(), entry.lastWriteTime);
        output.close();
        // An open file outlives a folder removed under it (POSIX): every write succeeded, yet the
        // file is gone, and a later entry would quietly make the folder again.
        if (!pathExists(outputPath)) {
            if (notifyCallback) {
                notifyCallback(notifyWriteFailed, std::string());
            }
            return fail(ReaderFailure::writeFailed, outputPath);
        }
        platform::setFileAttributes(makeAbsolutePath(outputPath), entry.attributes);
    }
    dataConsumed += entry.packedSize;
    return 1;
}

uint32_t ArchiveReader::readData(uint8_t* buffer, uint32_t count) {
    const uint32_t arrived = file->read(buffer, count);
    if (decipherData) {
        cipher.apply(buffer, arrived);
    }
    return arrived;
}

void ArchiveReader::writeOutput(KolFile* output, const uint8_t* bytes, uint32_t count) {
    if (verifyFileCrc) {
        runningCrc = crcTable.update(bytes, count, runningCrc);
    }
    if (output && output->write(bytes, count) != count) {
        throw KolException(KOLERR_SHORT_WRITE);
    }
}

void ArchiveReader::reportProgress(uint32_t count) {
    if (progressCallback) {
        progressDone += count;
        progressCallback(progressDone, progressTotal);
    }
}

// The keystream advances only while decipherData is set, and a solid run sets it per entry as the
// entry is reached: records read ahead for a later entry would be deciphered (or not) by the wrong
// setting unless every entry sets it alike.
bool ArchiveReader::solidRunMayReadAhead() const {
    const auto enciphered = [](const ArchiveEntry& e) { return (e.flags & qza::kEntryEnciphered) != 0; };
    return std::all_of(entries.begin(), entries.end(), enciphered) ||
           std::none_of(entries.begin(), entries.end(), enciphered);
}

BlockResult ArchiveReader::nextBlock() {
    if (activeAhead_ != nullptr) {
        return activeAhead_->next(blockOutput.get(), positionTable.get());
    }
    return readBlock(workBuffers(), dataPump_);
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

int32_t ArchiveReader::copyStored(KolFile* output, uint32_t size) {
    while (size != 0) {
        const uint32_t chunk = std::min(size, qza::kStoredChunkBytes);
        if (readData(blockOutput.get(), chunk) != chunk) {
            return fail(ReaderFailure::dataDamaged, failureDetail);
        }
        writeOutput(output, blockOutput.get(), chunk);
        size -= chunk;
    }
    return 1;
}

int32_t ArchiveReader::copyBlocks(KolFile* output, uint32_t size) {
    // An entry of this version ends where its blocks restore its size; nothing past it is read ahead.
    const AheadRun entryRun(*this, size);
    while (size != 0) {
        const BlockResult block = nextBlock();
        // A record restoring nothing would never finish the entry; one restoring more than the
        // entry has left would belong to two entries, which this version never allows.
        if (!block.ok() || block.length == 0 || block.length > size) {
            return fail(ReaderFailure::dataDamaged, failureDetail);
        }
        writeOutput(output, blockOutput.get(), block.length);
        size -= block.length;
        reportProgress(block.length);
    }
    return 1;
}

int32_t ArchiveReader::copySolid(KolFile* output, uint32_t size) {
    while (size != 0) {
        if (blockRemaining == 0) {
            const BlockResult block = nextBlock();
            if (!block.ok() || block.length == 0 || block.length > qzf::kOutputBufferBytes) {
                return fail(ReaderFailure::dataDamaged, failureDetail);
            }
            blockRemaining = static_cast<int32_t>(block.length);
            blockPosition = 0;
        }
        const uint32_t chunk = std::min(size, static_cast<uint32_t>(blockRemaining));
        // Without an output file the bytes are dropped (a skipped entry), unless a test run checks them.
        if (output || testOnly) {
            writeOutput(output, blockOutput.get() + blockPosition, chunk);
        }
        blockRemaining -= static_cast<int32_t>(chunk);
        blockPosition += static_cast<int32_t>(chunk);
        size -= chunk;
        reportProgress(chunk);
    }
    return 1;
}
