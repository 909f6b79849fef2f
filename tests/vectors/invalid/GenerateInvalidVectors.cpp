// Writes the hostile archives and their manifest:
//   make_invalid_vectors tests/vectors/blocks tests/vectors/invalid
#include <cstdio>
#include <stdexcept>

#include "InvalidVectors.h"

int main(int argc, char** argv) {
    // Exactly two arguments: the block vector folder to read and the folder to write into. The
    // output folder must already exist, because fopen does not create folders.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_invalid_vectors BLOCK_VECTOR_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[2];
    try {
        const std::vector<InvalidVector> vectors = buildInvalidVectors(argv[1]);
        // The manifest is opened before any archive is written, so if it cannot be opened no
        // archive file is made. Its comment lines explain the three space-separated fields on each
        // later line.
        FILE* manifest = std::fopen((out + "/manifest.txt").c_str(), "w");
        if (manifest == nullptr) throw std::runtime_error("cannot write the manifest");
        std::fprintf(manifest,
                     "# Hostile archives, made by make_invalid_vectors: \"file cause reason\". The cause is the\n"
                     "# reader's failure after extracting into an empty folder with no passwords, events 21, 22,\n"
                     "# 26 and 27 answered with stop and existing files overwritten; ok means the run succeeds.\n"
                     "# A damaged data area names the cause of the block it fails at: dataDamaged:corrupt,\n"
                     "# :truncated, :unsupported or :tooLarge.\n");
        for (const InvalidVector& v : vectors) {
            FILE* f = std::fopen((out + "/" + v.file).c_str(), "wb");
            // An empty vector skips fwrite, because writing zero items returns 0 and would look
            // like a failed write. trunc-empty.qza is still created, as a zero-byte file.
            if (f == nullptr || (!v.bytes.empty() && std::fwrite(v.bytes.data(), 1, v.bytes.size(), f) != v.bytes.size())) {
                throw std::runtime_error("cannot write " + v.file);
            }
            std::fclose(f);
            // Each manifest line follows its archive's write, so a line only names an archive
            // whose bytes were written.
            std::fprintf(manifest, "%s %s %s\n", v.file.c_str(), v.cause.c_str(), v.reason.c_str());
        }
        std::fclose(manifest);
        std::printf("%zu vectors written to %s\n", vectors.size(), out.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_invalid_vectors: %s\n", error.what());
        return 1;
    }
    return 0;
}
