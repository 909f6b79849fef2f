// The order in which the files of a solid archive go into its stream: files of one kind side by
// side, so that the match coder finds repeated files next to each other and each block's transform
// sees one kind of data. The header lists the entries in this order, and extraction follows it.
#pragma once
#include <string>
#include <vector>

#include "ArchiveWriter.h"

// The sort key parts of an entry name (CP932, or UTF-8 with utf8Name): its last level split at the
// last '.' (a leading dot starts no extension), the extension with ASCII letters folded to lower case.
struct NameKind {
    std::string extension;
    std::string baseName;
};
NameKind kindOfName(const std::string& name, bool utf8Name = false);

// Sorts files by extension, base name, size and finally the whole name, so the order depends only
// on the names and sizes, never on the order the files were found in. The first file of each
// extension whose files hold kKindBlockBytes or more starts a block.
constexpr uint64_t kKindBlockBytes = 256 * 1024;
void orderByKind(std::vector<WriterInput>* files);
