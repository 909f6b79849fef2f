// Builds the hostile archives of tests/vectors/invalid/. A small valid archive is cut at each of its
// structure boundaries; other archives carry one bad field each (a header size, a block head field,
// a name), so every vector fails for exactly one reason.
#include "InvalidVectors.h"

#include <cstdio>
#include <stdexcept>

#include "ArchiveFormat.h"
#include "ArchiveWriter.h"
#include "BlockEncoder.h"
#include "BlockFormat.h"
#include "Crc32.h"
#include "LittleEndian.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Each line gets its index appended, so with count 60 the lines differ only in the numbers 0 to
// 59. The result is repetitive text that compressedRecord expects the encoder to compress.
Bytes repeatLines(const std::string& line, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const std::string numbered = line + " " + std::to_string(i) + "\n";
        out.insert(out.end(), numbered.begin(), numbered.end());
    }
    return out;
}

// One table is shared by every call. The CRC starts from 0 and covers the whole buffer, and member
// stores this value as the entry CRC.
uint32_t crcOf(const Bytes& bytes) {
    static const Crc32 table;
    return table.update(bytes.data(), bytes.size(), 0);
}

void append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Four bytes in little-endian order, the width of every tag, length and header field written or
// patched here.
Bytes word(uint32_t value) {
    Bytes out(4);
    storeLE32(out.data(), value);
    return out;
}

// A stored record is framed as a tag, then a length L, then L raw bytes, which makes 8 bytes of
// frame. storedRecord(Bytes()) gives the 8-byte record of L 0 that several vectors use.
Bytes storedRecord(const Bytes& data) {
    Bytes out = word(qzf::kTagStored);
    append(out, word(static_cast<uint32_t>(data.size())));
    append(out, data);
    return out;
}

// Reads the whole file in 4096-byte chunks. A file that cannot be opened throws; a read error only
// ends the loop early.
Bytes readFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot read " + path);
    Bytes out;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

// One entry's fields before they become an ArchiveEntry. size and packedSize are kept apart from
// the content, so a vector can make either one disagree with the bytes.
struct Member {
    std::string name;   // CP932
    uint32_t size;      // declared
    uint32_t crc;
    uint32_t flags;
    uint32_t packedSize;
};

// Starts from the content's true size and CRC, with packedSize equal to size. Callers then
// overwrite single fields, so exactly one of them is wrong.
Member member(const std::string& name, const Bytes& content, uint32_t flags = qza::kEntryCompressed | qza::kEntryHasCrc) {
    return Member{name, static_cast<uint32_t>(content.size()), crcOf(content), flags,
                  static_cast<uint32_t>(content.size())};
}

// Header (with a CRC unless headerFlags says otherwise) followed by the data area.
Bytes archive(char version, const std::vector<Member>& members, const Bytes& data,
              uint32_t headerFlags = qza::kHeaderHasCrc) {
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> names;
    for (const Member& m : members) {
        ArchiveEntry e;
        e.flags = m.flags;
        e.crc = m.crc;
        e.size = m.size;
        e.packedSize = m.packedSize;
        // Attributes and write time are fixed values, so every run writes the same bytes.
        e.attributes = 0x20;
        e.lastWriteTime = 0x01D0000000000000ull;
        entries.push_back(e);
        names.push_back(m.name);
    }
    // The data area is appended after the encoded header without any checks, so it may hold any
    // bytes, or none.
    Bytes out = encodeHeader(version, headerFlags, entries, names, std::string());
    append(out, data);
    return out;
}

uint32_t headerLengthOf(const Bytes& archiveBytes) {
    // headerLength sits at offset 12 of the head; the patches below also treat offset 8 as
    // entryCount.
    return loadLE32(archiveBytes.data() + 12);
}

// After a header field was patched: the header CRC again over head, table and names.
void reseal(Bytes& archiveBytes) {
    // The header CRC fills the header's last 4 bytes and covers the length - 4 bytes before it.
    // The length is read from the bytes as patched, so headerLength must still point inside the
    // buffer before reseal is called.
    const uint32_t length = headerLengthOf(archiveBytes);
    static const Crc32 table;
    storeLE32(archiveBytes.data() + length - 4, table.update(archiveBytes.data(), length - 4, 0));
}

Bytes cut(const Bytes& bytes, size_t length) {
    // length must not exceed bytes.size(). cut(base, 15), for example, keeps bytes 0 to 14.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

bool isCompressedRecord(const Bytes& record) {
    // Only the two model tags count as compressed. A stored tag means the encoder did not compress
    // the block.
    const uint32_t tag = loadLE32(record.data());
    return tag == qzf::kTagFixedModel || tag == qzf::kTagParamModel;
}

Bytes compressedRecord(BlockEncoder& encoder, const Bytes& data) {
    Bytes record;
    encoder.encodeBlock(data.data(), static_cast<uint32_t>(data.size()), record);
    // The vectors that patch a compressed head's fields need a real compressed record. If the
    // encoder falls back to storing, this throws rather than make a vector that fails for another
    // reason.
    if (!isCompressedRecord(record)) throw std::runtime_error("the encoder stored data meant to compress");
    return record;
}

}  // namespace

std::vector<InvalidVector> buildInvalidVectors(const std::string& blockVectorFolder) {
    std::vector<InvalidVector> v;
    // Each vector keeps its file name, expected cause and reason beside its bytes. The order of
    // the add calls is the order of the manifest lines.
    auto add = [&v](std::string file, std::string cause, std::string reason, Bytes bytes) {
        v.push_back(InvalidVector{std::move(file), std::move(cause), std::move(reason), std::move(bytes)});
    };

    // The base: a solid archive of a compressible file and a small one below a folder whose name
    // carries a 0x5C trail byte (ソフト), each with a record of its own.
    const Bytes alpha = repeatLines("alpha line of a compressible text", 60);
    const Bytes beta = text("beta\n");
    const std::string betaName = "\x83\x5C\x83t\x83g\\beta.txt";
    Bytes alphaRecord;
    Bytes betaRecord;
    {
        BlockEncoder encoder;
        alphaRecord = compressedRecord(encoder, alpha);
        // The second record is always stored. base therefore holds alpha's compressed record first
        // and beta's stored record last, and the cut points below rely on that order.
        encoder.encodeStoredBlock(beta.data(), static_cast<uint32_t>(beta.size()), betaRecord);
    }
    Bytes data = alphaRecord;
    append(data, betaRecord);
    const Bytes base = archive('1', {member("alpha.txt", alpha), member(betaName, beta)}, data);
    // h covers the whole header, trailer included, so any offset at or past h falls in the data
    // area.
    const uint32_t h = headerLengthOf(base);
    // table is where the name block starts: the head plus two entry records. Offset table holds
    // the first name's length byte.
    const uint32_t table = qza::kHeadBytes + 2 * qza::kEntryBytes;
    // The compressed head's size depends on which model tag the encoder chose. The
    // streams-past-buffer vector subtracts it.
    const uint32_t headBytes = loadLE32(alphaRecord.data()) == qzf::kTagFixedModel ? qzf::kFixedModelHeadBytes
                                                                                   : qzf::kParamModelHeadBytes;

    add("trunc-empty.qza", "notAnArchive", "an empty file", Bytes());
    // The cuts go through base in file order, each at one boundary: head, entry table, names,
    // trailer, then records.
    add("trunc-in-head.qza", "notAnArchive", "cut one byte before the end of the 16-byte head", cut(base, 15));
    add("trunc-after-head.qza", "headerTruncated", "cut after the head", cut(base, qza::kHeadBytes));
    add("trunc-in-entry-table.qza", "headerTruncated", "cut inside the first entry record",
        cut(base, qza::kHeadBytes + 20));
    add("trunc-after-entry-table.qza", "headerTruncated", "cut after the entry table", cut(base, table));
    add("trunc-in-names.qza", "headerTruncated", "cut inside the first name", cut(base, table + 3));
    // The 8-byte trailer is checkWord at h - 8 followed by the header CRC at h - 4.
    add("trunc-before-trailer.qza", "headerTruncated", "cut where checkWord begins", cut(base, h - 8));
    add("trunc-in-trailer.qza", "headerTruncated", "cut where the header CRC begins", cut(base, h - 4));
    add("trunc-after-header.qza", "dataDamaged:truncated", "the header whole, no data area", cut(base, h));
    // h + 4 lies just after alpha's 4-byte tag, where its length field would begin.
    add("trunc-in-record-frame.qza", "dataDamaged:truncated", "cut between a record's tag and its length", cut(base, h + 4));
    // Record offsets used below put L at 4, N at 8 and the primary index at 12. A cut at h + 12
    // therefore stops inside the head, after N.
    add("trunc-in-record-head.qza", "dataDamaged:truncated", "cut inside a compressed record's head", cut(base, h + 12));
    add("trunc-in-coded-streams.qza", "dataDamaged:truncated", "cut one byte before a compressed record ends",
        cut(base, h + alphaRecord.size() - 1));
    // Cutting right after alpha's record leaves alpha whole, so the reader fails on beta's missing
    // record and not on alpha.
    add("trunc-between-records.qza", "dataDamaged:truncated",
        "cut after the first record: the first file is whole, the second has no data",
        cut(base, h + alphaRecord.size()));
    // base ends with beta's 5-byte stored payload, so size - 2 keeps 3 of those bytes.
    add("trunc-in-stored-record.qza", "dataDamaged:truncated", "cut inside a stored record's payload",
        cut(base, base.size() - 2));

    // Header sizes that do not fit together. Patched fields are resealed so the CRC check passes
    // and the size check itself has to refuse them.
    auto patched = [&](uint32_t offset, uint32_t value) {
        // patched overwrites one 4-byte field in a copy of base. The header CRC stays as it was in
        // base.
        Bytes out = base;
        storeLE32(out.data() + offset, value);
        return out;
    };
    // 0x80000010 is 16 with the top bit set, so only a signed reading makes it negative.
    add("header-length-negative.qza", "headerMalformed", "headerLength 0x80000010 is negative as a signed size",
        patched(12, 0x80000010u));
    add("header-count-negative.qza", "headerMalformed", "entryCount 0xFFFFFFFF is negative as a signed count",
        patched(8, 0xFFFFFFFFu));
    add("header-length-inside-head.qza", "headerMalformed", "headerLength 12 is shorter than the head itself",
        patched(12, 12));
    // 1000 entries need the 16-byte head plus 1000 entry records, far past base's headerLength.
    add("header-count-past-length.qza", "headerMalformed", "entryCount 1000 needs a table longer than the header",
        patched(8, 1000));
    // table + 7 leaves 7 bytes for names and trailer, one short of the 8-byte trailer alone.
    add("header-no-room-for-trailer.qza", "headerMalformed",
        "headerLength leaves the name block shorter than the 8-byte trailer", patched(12, table + 7));
    // 0x7FFFFFF0 is still positive as a signed size, so this vector passes the sign check and
    // fails on the file's length instead.
    add("header-length-past-file.qza", "headerTruncated", "headerLength 0x7FFFFFF0 runs past the end of the file",
        patched(12, 0x7FFFFFF0u));
    {
        Bytes out = base;
        out[table] = 250;  // the first name's length byte
        // Resealed, so the CRC matches and only the walk through the names can refuse the header.
        reseal(out);
        add("name-past-trailer.qza", "headerMalformed", "a name length byte of 250 reaches into the trailer",
            out);
    }
    {
        Bytes out = patched(8, 3);  // a third entry: 32 bytes of names taken as its record
        storeLE32(out.data() + 12, headerLengthOf(base));
        // reseal recomputes the CRC over the count of 3, so the refusal has to come from the name
        // block.
        reseal(out);
        add("names-fewer-than-entries.qza", "headerMalformed",
            "entryCount 3 over a name block that holds two names", out);
    }
    {
        Bytes out = base;
        // Flips bit 0x20 of the first name's first character, just after its length byte. It is
        // not resealed, so every size stays consistent and only the CRC is wrong.
        out[table + 1] ^= 0x20;
        add("header-crc-mismatch.qza", "headerRefused", "a name byte changed under the header CRC (event 21 refused)",
            out);
    }
    {
        Bytes out = base;
        // Offset 3 holds the version character, the same one archive writes as '0' or '1'.
        out[3] = '7';
        reseal(out);
        add("header-unknown-version.qza", "headerRefused", "version digit 7 (event 22 refused)", out);
    }
    // The same entries and data as base; only the enciphered header flag is added.
    add("header-enciphered-no-password.qza", "headerRefused",
        "an enciphered header and no password given (event 26 refused)",
        archive('1', {member("alpha.txt", alpha), member(betaName, beta)}, data,
                qza::kHeaderHasCrc | qza::kHeaderEnciphered));

    // Block fields past every limit, one field per archive.
    auto oneRecord = [&](const Bytes& record, uint32_t declared) {
        // Wraps one record as the only entry, alpha.txt, with its declared size replaced. A bad
        // record therefore meets a header that is otherwise sound.
        Member m = member("alpha.txt", alpha);
        m.size = declared;
        return archive('1', {m}, record);
    };
    auto recordPatched = [&](uint32_t offset, uint32_t value) {
        // Patches alpha's record at offset 4 (L), 8 (N), 12 (primary index) or 16 (S1). The entry
        // keeps alpha's true size.
        Bytes record = alphaRecord;
        storeLE32(record.data() + offset, value);
        return oneRecord(record, static_cast<uint32_t>(alpha.size()));
    };
    {
        // Built by hand so that L can exceed the output buffer. The payload is only 64 bytes, far
        // fewer than L, and the expected cause is tooLarge rather than truncated.
        Bytes record = word(qzf::kTagStored);
        append(record, word(qzf::kOutputBufferBytes + 1));
        append(record, Bytes(64, 'x'));
        add("stored-length-past-buffer.qza", "dataDamaged:tooLarge", "a stored record with L one past the output buffer",
            oneRecord(record, qzf::kOutputBufferBytes + 1));
    }
    add("block-length-past-buffer.qza", "dataDamaged:tooLarge", "a compressed record with L one past the output buffer",
        recordPatched(4, qzf::kOutputBufferBytes + 1));
    add("block-n-past-buffer.qza", "dataDamaged:tooLarge", "N one past the transform buffers",
        recordPatched(8, qzf::kMaxTransformBytes + 1));
    add("block-index-past-n.qza", "dataDamaged:corrupt", "the primary index equal to N",
        recordPatched(12, loadLE32(alphaRecord.data() + 8)));
    add("block-streams-past-buffer.qza", "dataDamaged:tooLarge", "S1 so large that the record overflows the record buffer",
        recordPatched(16, qzf::kRecordBufferBytes - headBytes));
    add("block-streams-past-data.qza", "dataDamaged:truncated", "S1 1000 bytes longer than the data that follows",
        recordPatched(16, loadLE32(alphaRecord.data() + 16) + 1000));
    {
        // The same literal run longer than N, runs below zero and index past N as the committed
        // hand-coded block vectors; each restores 22 bytes when it is sound.
        const char* vectors[][3] = {
            {"run-past-n.qzf1", "dataDamaged:corrupt", "a literal run longer than what is left of N"},
            {"negative-runs.qzf1", "dataDamaged:corrupt", "symbol runs that reach below the symbol buffer"},
            {"unknown-tag.qzf", "dataDamaged:unsupported", "a record tag that is none of QZF0, QZF1, QZF2"}};
        for (const auto& entry : vectors) {
            // The records are read from the block vector folder as they are.
            const Bytes record = readFile(blockVectorFolder + "/" + entry[0]);
            std::string name = std::string("block-") + entry[0];
            // Everything from the first dot is dropped: run-past-n.qzf1 becomes
            // block-run-past-n.qza.
            name = name.substr(0, name.find('.')) + ".qza";
            add(name, entry[1], entry[2], oneRecord(record, 22));
        }
    }
    {
        // One byte repeated: a couple of literals, then a single match of nearly the whole block.
        // With L cut to 500 the match runs past L.
        const Bytes same(1000, 'a');
        BlockEncoder encoder;
        Bytes record = compressedRecord(encoder, same);
        // Both the record's L and the entry's declared size become 500, so the only disagreement
        // is the match running past L.
        storeLE32(record.data() + 4, 500);
        Member m = member("a.txt", same);
        m.size = 500;
        add("block-match-past-l.qza", "dataDamaged:corrupt", "a match longer than what is left of L", archive('1', {m}, record));
    }
    {
        Bytes bad = alphaRecord;
        // Shaped like a stored record apart from its tag: length 5 and a 5-byte payload, so only
        // the tag is unknown.
        append(bad, word(0x39465A51));  // "QZF9"
        append(bad, word(5));
        append(bad, text("beta\n"));
        add("unknown-tag-mid-stream.qza", "dataDamaged:unsupported",
            "the second record has tag QZF9; the first file is restored whole",
            archive('1', {member("alpha.txt", alpha), member(betaName, beta)}, bad));
    }
    add("stored-zero-length.qza", "dataDamaged:corrupt", "a stored record of L 0 where 10 bytes are expected",
        archive('1', {member("ten.txt", text("0123456789"))}, storedRecord(Bytes())));
    {
        // The two halves add up to the declared 10 bytes and the CRC of 0123456789, so only the
        // empty record between them is wrong.
        Bytes records = storedRecord(text("01234"));
        append(records, storedRecord(Bytes()));
        append(records, storedRecord(text("56789")));
        add("stored-zero-length-mid-entry.qza", "dataDamaged:corrupt",
            "a stored record of L 0 between two halves of one file",
            archive('1', {member("ten.txt", text("0123456789"))}, records));
    }
    {
        Member m = member("alpha.txt", alpha);
        // Same record; the entry only claims more bytes than it yields.
        m.size = static_cast<uint32_t>(alpha.size()) + 1000;
        add("solid-short-of-declared-size.qza", "dataDamaged:truncated", "the entry declares 1000 bytes more than the records hold",
            archive('1', {m}, alphaRecord));
        // 0xFFFFFFF0 is just under the 32-bit limit, far beyond what one record restores.
        m.size = 0xFFFFFFF0u;
        add("solid-declared-size-huge.qza", "dataDamaged:truncated", "the entry declares 4 GiB over one small record",
            archive('1', {m}, alphaRecord));
    }
    add("enciphered-entry-no-password.qza", "passwordMissing", "an enciphered entry and no password (event 28)",
        archive('1', {member("alpha.txt", alpha, qza::kEntryCompressed | qza::kEntryEnciphered)}, alphaRecord));

    // Entries each by themselves ("QZA0").
    {
        BlockEncoder encoder;
        Bytes record = compressedRecord(encoder, alpha);
        Member m = member("alpha.txt", alpha);
        m.size = 100;
        // In a version-0 archive each entry's packedSize marks where its bytes end and the next
        // entry's begin, so it is set to the record's real size.
        m.packedSize = static_cast<uint32_t>(record.size());
        add("v0-record-past-entry.qza", "dataDamaged:corrupt", "a record restoring more than the entry's 100 bytes",
            archive('0', {m}, record));
    }
    {
        Member m = member("ten.txt", text("0123456789"));
        // packedSize 8 is exactly the frame of a stored record of L 0.
        m.packedSize = 8;
        add("v0-zero-length-record.qza", "dataDamaged:corrupt", "a stored record of L 0 for a compressed entry of 10 bytes",
            archive('0', {m}, storedRecord(Bytes())));
    }
    {
        // Without kEntryCompressed the entry's bytes are the content itself, with no record frame.
        // Here they stop 100 bytes before the declared size.
        Member m = member("big.txt", alpha, qza::kEntryHasCrc);
        add("v0-stored-short.qza", "dataDamaged:truncated", "a stored entry whose bytes stop 100 short",
            archive('0', {m}, cut(alpha, alpha.size() - 100)));
    }
    {
        Member first = member("first.txt", text("first"), qza::kEntryHasCrc);
        // Starting after the header, 0x7FFFFFF0 more bytes passes 0x7FFFFFFF, where the second
        // entry would have to begin.
        first.packedSize = 0x7FFFFFF0u;
        Member second = member("second.txt", text("second"), qza::kEntryHasCrc);
        add("v0-offset-out-of-reach.qza", "dataDamaged:truncated",
            "the first entry's packed size puts the second beyond a signed 32-bit position",
            archive('0', {first, second}, text("firstsecond")));
        // 100000 fits a signed position but lies far beyond the 11 bytes of data.
        first.packedSize = 100000;
        add("v0-offset-past-file.qza", "dataDamaged:truncated", "the first entry's packed size puts the second past the file",
            archive('0', {first, second}, text("firstsecond")));
    }

    // Names. Each archive holds a harmless file first: names are checked before anything is made.
    const struct {
        const char* file;
        std::string name;
        const char* reason;
    } names[] = {
        {"name-dotdot.qza", "..\\qza-escape-dotdot.txt", "a name climbing out with ..\\"},
        {"name-dotdot-inner.qza", "sub\\..\\..\\qza-escape-inner.txt", "a name climbing out from a folder"},
        {"name-slash-dotdot.qza", "../qza-escape-slash.txt", "a POSIX separator climbing out"},
        {"name-root.qza", "\\qza-escape-root.txt", "a name starting at the root"},
        {"name-drive-relative.qza", "C:qza-escape-drive.txt", "a drive-relative name"},
        {"name-drive-absolute.qza", "Z:\\tmp\\qza-escape-z.txt", "an absolute name on the drive that maps to /"},
        {"name-unc.qza", "\\\\server\\share\\qza-escape-unc.txt", "a name on another machine"},
        {"name-empty.qza", std::string(), "a name of 0 bytes"},
        {"name-wildcard-star.qza", "qza-escape-*.txt", "a * in a name"},
        {"name-wildcard-question.qza", "qza-escape-?.txt", "a ? in a name"},
        {"name-device.qza", "sub\\CON", "a folder level Windows takes for a device"},
        {"name-trailing-dot.qza", "qza-escape.", "a name Windows would store without its dot"},
    };
    for (const auto& n : names) {
        // The harmless entry comes first with its own record, so the tests can see whether
        // anything was written before the unsafe name was refused.
        Bytes records = storedRecord(text("harmless"));
        append(records, storedRecord(text("hostile")));
        add(n.file, "unsafeName", n.reason,
            archive('1', {member("harmless.txt", text("harmless")), member(n.name, text("hostile"))}, records));
    }
    {
        Bytes records = storedRecord(text("first"));
        append(records, storedRecord(text("second")));
        // Two stored records in entry order with the same name: the expected cause is ok, with the
        // second content left in place.
        add("name-twice.qza", "ok", "two entries of one name: restored in order, the later one wins",
            archive('1', {member("same.txt", text("first")), member("same.txt", text("second"))}, records));
    }
    {
        Bytes records = storedRecord(text("inside"));
        append(records, storedRecord(text("clash")));
        // dir\inside.txt makes the folder dir first. The second entry then names dir itself as a
        // file.
        add("name-equals-folder.qza", "writeFailed",
            "a file named like the folder an earlier entry made (event 25); the earlier file stays",
            archive('1', {member("dir\\inside.txt", text("inside")), member("dir", text("clash"))}, records));
    }
    return v;
}
