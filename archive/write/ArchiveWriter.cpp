// Writing QZA archives: header with placeholders, the data streamed behind it (stored or in block
// records, enciphered per the format's rules), then the final header over the placeholders.
#include "ArchiveWriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "BlockEncoder.h"
#include "BlockPipeline.h"
#include "Crc32.h"
#include "KeystreamCipher.h"
#include "SystemFile.h"
#include "LittleEndian.h"
#include "Paths.h"
#include "StagedOutputs.h"
#include "VisibleText.h"
#include "platform_fs.h"

namespace {

// One size serves the read buffer, the zero padding before a self-extractor's archive and each
// stored chunk, which the reader copies in the same chunks (see streamEntry).
constexpr uint32_t kChunkBytes = qza::kStoredChunkBytes;
constexpr uint32_t kSolidBlockBytes = BlockEncoder::kSolidBlockBytes;
// checkInputs rejects any larger input before anything is written, so the casts of input sizes to
// uint32_t in writeArchive cannot truncate.
constexpr uint64_t kMaxEntryBytes = 0xFFFFFFFFu;  // an entry's size is an unsigned 32-bit field

// An entry name as messages show it.
}  // namespace

// readableEntryName decodes the bytes as UTF-8 only when the input carries utf8Name; otherwise it
// gets no name flags.
std::string inputNameText(const WriterInput& input) {
    return qza::readableEntryName(input.name, input.utf8Name ? qza::kEntryUtf8Name : 0);
}

namespace {

// Puts the displayable form of the name in single quotes for the messages of checkInputs.
std::string quotedName(const WriterInput& input) {
    return "'" + visibleText(inputNameText(input)) + "'";
}

}  // namespace

// The same call builds both the placeholder header and the final one. Its length depends only on
// the names, the entry count and gapBytes, so the second call yields exactly as many bytes and
// overwrites the first in place.
std::vector<uint8_t> encodeHeader(char versionDigit, uint32_t headerFlags, const std::vector<ArchiveEntry>& entries,
                                  const std::vector<std::string>& names, const std::string& password,
                                  uint32_t gapBytes) {
    // Each name costs one length byte plus its bytes: the names 'a' and 'bc' take 2 + 3 = 5 bytes.
    size_t nameBytes = 0;
    for (const std::string& name : names) {
        nameBytes += 1 + name.size();
    }
    const size_t tableBytes = qza::kEntryBytes * entries.size();
    // The name block is the packed names, gapBytes zeros and the trailer; with the names above and
    // the default gap of 8 it is 5 + 8 + kTrailerBytes.
    const size_t blockBytes = nameBytes + gapBytes + qza::kTrailerBytes;
    // The vector starts zero-filled, so the gap and checkWord stay 0 without further stores.
    std::vector<uint8_t> header(qza::kHeadBytes + tableBytes + blockBytes, 0);

    std::memcpy(header.data(), qza::kMagic, qza::kMagicBytes);
    // Byte 3 carries the version digit; the flags, the entry count and the whole header's length
    // follow as little-endian 32-bit words at 4, 8 and 12.
    header[3] = static_cast<uint8_t>(versionDigit);
    storeLE32(header.data() + 4, headerFlags);
    storeLE32(header.data() + 8, static_cast<uint32_t>(entries.size()));
    // The data follows the header directly (writeArchive starts dataEnd at this size), so this
    // length also tells where the data begins.
    storeLE32(header.data() + 12, static_cast<uint32_t>(header.size()));
    uint8_t* table = header.data() + qza::kHeadBytes;
    for (size_t i = 0; i < entries.size(); ++i) {
        storeEntry(entries[i], table + qza::kEntryBytes * i);
    }
    uint8_t* block = table + tableBytes;
    size_t p = 0;
    for (const std::string& name : names) {
        // The length byte holds the whole size for inputs that passed checkInputs, which caps
        // names at kMaxNameBytes.
        block[p] = static_cast<uint8_t>(name.size());
        std::memcpy(block + p + 1, name.data(), name.size());
        p += 1 + name.size();
    }
    // checkWord stays 0; the CRC covers the plain header up to headerCrc itself.
    if (headerFlags & qza::kHeaderHasCrc) {
        const Crc32 crc;
        // The CRC covers every byte but the last four, with checkWord counted as zero. It is taken
        // before the enciphering below, so it is over the plain bytes.
        const uint32_t value = crc.update(header.data(), header.size() - 4, 0);
        storeLE32(header.data() + header.size() - 4, value);
    }
    if (headerFlags & qza::kHeaderEnciphered) {
        KeystreamCipher cipher;
        cipher.setKey(qza::headerKeyText(password));
        // Everything after the head is enciphered, the trailer and its CRC included; the magic,
        // version, flags, count and length stay plain.
        cipher.apply(table, tableBytes + blockBytes);
    }
    return header;
}

// Per-write state that lives for one writeArchive call, so each write starts with a fresh cipher,
// encoder, CRC and buffers.
struct ArchiveWriter::Session {
    explicit Session(int32_t level) : encoder(level) {}
    SystemFile* output = nullptr;
    int64_t dataEnd = 0;  // archive-relative position of the next data byte
    // File offset of the archive's first byte, added to dataEnd in both 2 GiB checks.
    int64_t archiveStart = 0;
    // In version 0 it is keyed again for each enciphered entry; in version 1 it is keyed once for
    // the whole solid stream.
    KeystreamCipher cipher;
    BlockEncoder encoder;
    Crc32 crc;
    std::vector<uint8_t> readBuffer;
    std::vector<uint8_t> accumulator;  // version 1: bytes of the block being gathered, up to kSolidBlockBytes
    std::unique_ptr<BlockPipeline> pipeline;  // after the encoder: stops before it goes
    // Bytes of input read so far and the sum of all input sizes, both handed to progress_.
    uint64_t done = 0;
    uint64_t total = 0;
};

ArchiveWriter::ArchiveWriter(WriterOptions options) : options_(std::move(options)) {}

ArchiveWriter::~ArchiveWriter() = default;

// Returns 0 so that callers can fail with a single return statement.
int32_t ArchiveWriter::failWith(std::string message) {
    error_ = std::move(message);
    return 0;
}

// Both writeToFile overloads run this before writing, so the stub variant also checks the inputs
// before the stub goes out.
int32_t ArchiveWriter::checkInputs(const std::vector<WriterInput>& inputs) {
    if (options_.formatVersion != 0 && options_.formatVersion != 1) {
        return failWith("unknown archive format version " + std::to_string(options_.formatVersion));
    }
    // Keeps kEntryBytes times the entry count within 0x7FFFFFFF.
    if (inputs.size() > 0x7FFFFFFFu / qza::kEntryBytes) {
        return failWith("too many files for one archive");
    }
    for (const WriterInput& input : inputs) {
        if (input.name.size() > qza::kMaxNameBytes) {
            return failWith("name longer than 255 bytes: " + quotedName(input));
        }
        const uint32_t nameFlags = input.utf8Name ? qza::kEntryUtf8Name : 0;
        // A UTF-8 name must also pass isSafeForPlainReaders, a check that names without utf8Name
        // skip.
        if (!qza::isSafeEntryName(input.name, nameFlags) ||
            (input.utf8Name && !qza::isSafeForPlainReaders(input.name))) {
            return failWith("name that cannot be restored safely: " + quotedName(input));
        }
        // kMaxEntryBytes itself, 4 GiB minus one byte, is accepted; one byte more is rejected.
        if (input.size > kMaxEntryBytes) {
            return failWith("file of 4 GiB or more: " + quotedName(input));
        }
    }
    return 1;
}

int32_t ArchiveWriter::writeToPath(const std::string& path, const std::vector<WriterInput>& inputs) {
    return writeToPath(path, std::vector<uint8_t>(), 0, inputs);
}

int32_t ArchiveWriter::writeToPath(const std::string& path, const std::vector<uint8_t>& stub, uint32_t startOffset,
                                   const std::vector<WriterInput>& inputs) {
    error_.clear();
    const std::string full = makeAbsolutePath(path);
    const int32_t separator = lastSeparator(full);
    // A path that ends in a separator, or has none, leaves leaf empty and fails below without
    // opening anything.
    const std::string leaf = separator < 0 ? std::string() : full.substr(size_t(separator) + 1);
    platform::Folder folder;
    if (leaf.empty() || !platform::openFolder(full.substr(0, size_t(separator)), &folder)) {
        return failWith("cannot open the folder of " + quotedPath(path) + ": " +
                        platform::systemErrorText(platform::lastSystemError()));
    }
    int32_t ok = 1;
    {
        // outputs and output are destroyed at the closing brace, before closeFolder below, so a
        // staged file is dealt with while its folder is still open.
        StagedOutputs outputs;
        StagedOutput output(outputs, folder, leaf);
        // Whichever way this ends, a temporary file that was not put in place goes.
        if (!output.create()) {
            ok = failWith("cannot make a temporary file beside " + quotedPath(path) + ": " +
                          platform::systemErrorText(output.systemError));
        } else if (!writeToFile(output.file, stub, startOffset, inputs)) {
            // writeToFile has already set error_.
            ok = 0;
        } else if (!output.commit()) {
            ok = failWith("cannot put the archive in place as " + quotedPath(path) + ": " +
                          platform::systemErrorText(output.systemError));
        }
    }
    platform::closeFolder(&folder);
    return ok;
}

int32_t ArchiveWriter::writeToFile(SystemFile& output, const std::vector<uint8_t>& stub, uint32_t startOffset,
                                   const std::vector<WriterInput>& inputs) {
    error_.clear();
    // startOffset equal to the stub's size is allowed and writes no zeros.
    if (startOffset < stub.size()) {
        return failWith("the archive would overwrite the end of the stub");
    }
    if (!checkInputs(inputs)) {
        return 0;
    }
    // The cast cannot truncate, because stub.size() is at most startOffset, itself a uint32_t.
    const uint32_t stubBytes = static_cast<uint32_t>(stub.size());
    if (stubBytes != 0 && output.write(stub.data(), stubBytes) != stubBytes) {
        return failWith("cannot write the stub: " + platform::systemErrorText(platform::lastSystemError()));
    }
    const std::vector<uint8_t> zeros(kChunkBytes, 0);
    // Pads from the stub's end to startOffset in writes of at most kChunkBytes: a 100-byte stub
    // with startOffset 512 gets one write of 412 zeros.
    for (uint32_t at = stubBytes; at < startOffset;) {
        const uint32_t count = std::min(startOffset - at, kChunkBytes);
        if (output.write(zeros.data(), count) != count) {
            return failWith("cannot write the stub: " + platform::systemErrorText(platform::lastSystemError()));
        }
        at += count;
    }
    return writeToFile(output, startOffset, inputs);
}

int32_t ArchiveWriter::writeToFile(SystemFile& output, uint32_t startOffset, const std::vector<WriterInput>& inputs) {
    error_.clear();
    if (!checkInputs(inputs)) {
        return 0;
    }
    // The session's threads are joined on the way out of writeArchive, also when these arrive.
    try {
        // A std::bad_alloc from the calling thread, or thrown again by the pipeline for a worker's
        // block, becomes an ordinary failure here.
        return writeArchive(output, startOffset, inputs);
    } catch (const std::bad_alloc&) {
        return failWith("not enough memory to code the archive");
    }
}

int32_t ArchiveWriter::writeArchive(SystemFile& output, uint32_t startOffset, const std::vector<WriterInput>& inputs) {
    const bool solid = options_.formatVersion == 1;
    // The CRC and encipher bits come from the options alone; the same bits in extraHeaderFlags are
    // cleared, so the written flags match what is done.
    uint32_t headerFlags = options_.extraHeaderFlags & ~(qza::kHeaderHasCrc | qza::kHeaderEnciphered);
    if (options_.headerCrc) headerFlags |= qza::kHeaderHasCrc;
    if (options_.encipherHeader) headerFlags |= qza::kHeaderEnciphered;
    const char versionDigit = solid ? '1' : '0';

    std::vector<ArchiveEntry> entries(inputs.size());
    std::vector<std::string> names;
    names.reserve(inputs.size());
    auto session = std::make_unique<Session>(options_.level);
    for (size_t i = 0; i < inputs.size(); ++i) {
        names.push_back(inputs[i].name);
        ArchiveEntry& entry = entries[i];
        entry.flags = (options_.compress ? qza::kEntryCompressed : 0) | (options_.fileCrc ? qza::kEntryHasCrc : 0) |
                      (options_.encipherData ? qza::kEntryEnciphered : 0) |
                      (inputs[i].utf8Name ? qza::kEntryUtf8Name : 0);
        const uint32_t permissions = inputs[i].permissions & qza::kEntryModeBits;
        // Only the bits within kEntryModeBits are kept, marked with kEntryModeStored; no
        // permission bits leaves reserved at 0, so no mode is recorded.
        entry.reserved = permissions != 0 ? qza::kEntryModeStored | permissions : 0;
        entry.size = static_cast<uint32_t>(inputs[i].size);
        entry.attributes = inputs[i].attributes;
        entry.lastWriteTime = inputs[i].lastWriteTime;
        session->total += inputs[i].size;
    }

    // Placeholders first: the header's length depends only on the names.
    std::vector<uint8_t> header = encodeHeader(versionDigit, headerFlags, entries, names, options_.password);
    session->output = &output;
    session->archiveStart = startOffset;
    session->dataEnd = static_cast<int64_t>(header.size());
    // The check uses the placeholder's size, which the final header shares.
    if (session->archiveStart + session->dataEnd > qza::kMaxArchiveOffset) {
        return failWith("the archive header reaches beyond 2 GiB");
    }
    if (!output.seek(static_cast<int32_t>(startOffset)) ||
        output.write(header.data(), static_cast<uint32_t>(header.size())) != header.size()) {
        return failWith("cannot write the archive header");
    }
    session->readBuffer.resize(kChunkBytes);
    // With one thread the calling thread finishes the blocks itself.
    const uint32_t workers = options_.threads > 1 ? static_cast<uint32_t>(options_.threads) : 0;
    session->pipeline.reset(new BlockPipeline(session->encoder, workers, options_.workerAllocationProbe));
    if (!session->pipeline->ready()) {
        return failWith("cannot start the threads that code the archive");
    }
    // Version 1 keys the cipher once with the pass phrase, so one keystream runs over all entries'
    // data in stream order; version 0 keys it per entry in streamEntry.
    if (solid) {
        session->accumulator.reserve(kSolidBlockBytes);
        if (options_.encipherData) {
            session->cipher.setKey(qza::passPhrase(options_.password));
        }
    }
    if (progress_) {
        progress_(0, session->total);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!streamEntry(*session, inputs[i], entries[i])) {
            return 0;
        }
    }
    // emitGathered may take fewer bytes than are gathered, so the tail can need several blocks;
    // the loop repeats until nothing is left.
    while (solid && !session->accumulator.empty()) {
        if (!emitGathered(*session)) {
            return 0;
        }
    }
    // Records still in flight go out before the final header is built, so each entry's packedSize
    // is complete when it is encoded.
    if (!session->pipeline->drain(sinkFor(*session))) {
        return 0;
    }

    // Same names and gap as the placeholder, so it has the same length; only the entries' sizes
    // and CRCs differ.
    header = encodeHeader(versionDigit, headerFlags, entries, names, options_.password);
    if (!output.seek(static_cast<int32_t>(startOffset)) ||
        output.write(header.data(), static_cast<uint32_t>(header.size())) != header.size()) {
        return failWith("cannot write the archive header");
    }
    return 1;
}

int32_t ArchiveWriter::streamEntry(Session& session, const WriterInput& input, ArchiveEntry& entry) {
    SystemFile source;
    if (!source.open(input.sourcePath, SystemFile::OpenMode::read)) {
        return failWith("cannot open " + quotedPath(input.sourcePath));
    }
    const bool solid = options_.formatVersion == 1;
    // A startsBlock input first empties the accumulator, so its bytes begin a new block; this
    // loops because emitGathered may take less than everything.
    while (solid && input.startsBlock && !session.accumulator.empty()) {
        if (!emitGathered(session)) {
            return 0;
        }
    }
    if (!solid && options_.encipherData) {
        // Each enciphered entry of a "QZA0" archive has a keystream of its own.
        session.cipher.setKey(qza::entryKeyText(options_.password, input.name));
    }
    // The CRC runs over the plain input bytes as read, before any coding or enciphering.
    uint32_t crc = 0;
    uint64_t left = input.size;
    // Exactly input.size bytes are read: a file that ends early fails in the read loop, and one
    // that has grown fails after it.
    while (left != 0) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, kChunkBytes));
        uint8_t* buffer = session.readBuffer.data();
        uint32_t got = 0;
        // source.read may return fewer bytes than asked; 0 means the file ended early.
        while (got < want) {
            const uint32_t count = source.read(buffer + got, want - got);
            if (count == 0) {
                return failWith("cannot read " + quotedPath(input.sourcePath) + " (changed while being stored?)");
            }
            got += count;
        }
        crc = session.crc.update(buffer, want, crc);
        left -= want;
        if (solid) {
            // Gather the solid stream into blocks, whatever the entry boundaries.
            for (uint32_t used = 0; used < want;) {
                // With 0.75 MiB gathered and a 1 MiB block size, a 1 MiB chunk adds 0.25 MiB, the
                // full block is emitted, and the loop continues with the chunk's remaining 0.75
                // MiB.
                const uint32_t room = kSolidBlockBytes - static_cast<uint32_t>(session.accumulator.size());
                const uint32_t take = std::min(room, want - used);
                session.accumulator.insert(session.accumulator.end(), buffer + used, buffer + used + take);
                used += take;
                if (session.accumulator.size() == kSolidBlockBytes && !emitGathered(session)) {
                    return 0;
                }
            }
        } else if (options_.compress) {
            // Passing entry makes every record of this block add to this entry's packedSize.
            if (!emitBlock(session, buffer, want, &entry)) {
                return 0;
            }
        } else {
            // The reader copies stored data through its block output buffer in these same chunks.
            session.encoder.noteStoredChunk(buffer, want);
            // Stored data goes straight to emitBytes, counted under this entry, without passing
            // through the pipeline.
            if (!emitBytes(session, buffer, want, &entry)) {
                return 0;
            }
        }
        session.done += want;
        if (progress_) {
            progress_(session.done, session.total);
        }
    }
    if (!solid && !session.pipeline->drain(sinkFor(session))) {
        return 0;  // each entry's records go out before the next entry's keystream starts
    }
    // One more byte after exactly input.size bytes shows that the file grew.
    uint8_t extra = 0;
    if (source.read(&extra, 1) != 0) {
        return failWith("file grew while being stored: " + quotedPath(input.sourcePath));
    }
    // The CRC is recorded whether or not fileCrc is set; the entry's flags decide whether it
    // counts.
    entry.crc = crc;
    return 1;
}

std::function<int32_t(std::vector<uint8_t>&, ArchiveEntry*)> ArchiveWriter::sinkFor(Session& session) {
    // session is held by reference; the pipeline calls the sink only inside submit or drain, while
    // the session is alive.
    return [this, &session](std::vector<uint8_t>& record, ArchiveEntry* entry) {
        return emitBytes(session, record.data(), static_cast<uint32_t>(record.size()), entry);
    };
}

int32_t ArchiveWriter::emitGathered(Session& session) {
    std::vector<uint8_t>& gathered = session.accumulator;
    // blockLength decides how many of the gathered bytes make this block, possibly fewer than all;
    // the rest stay at the front for the next block.
    const uint32_t length = BlockEncoder::blockLength(gathered.data(), static_cast<uint32_t>(gathered.size()));
    // null entry: a solid block can span several entries, so no single packedSize is updated.
    if (!emitBlock(session, gathered.data(), length, nullptr)) {
        return 0;
    }
    gathered.erase(gathered.begin(), gathered.begin() + length);
    return 1;
}

int32_t ArchiveWriter::emitBlock(Session& session, const uint8_t* data, uint32_t length, ArchiveEntry* entry) {
    return session.pipeline->submit(data, length, options_.compress, entry, sinkFor(session));
}

int32_t ArchiveWriter::emitBytes(Session& session, uint8_t* bytes, uint32_t length, ArchiveEntry* entry) {
    // The limit is checked before enciphering and writing, so a record that fails here does not
    // advance the keystream.
    if (session.archiveStart + session.dataEnd + length > qza::kMaxArchiveOffset) {
        return failWith("the archive would grow beyond 2 GiB, more than the reader can reach");
    }
    if (options_.encipherData) {
        // Enciphering is done in place and in output order; the pipeline hands records over in
        // stream order, so the keystream follows the bytes as they land in the file.
        session.cipher.apply(bytes, length);
    }
    if (session.output->write(bytes, length) != length) {
        return failWith("cannot write the archive (disk full?)");
    }
    session.dataEnd += length;
    if (entry) {
        entry->packedSize += length;
    }
    return 1;
}
