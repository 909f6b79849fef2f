// The help of qza: the general usage, each verb's usage with its options, the version line and
// the hint printed after a usage error. The option lines come from the option table, which the
// parser reads too.
#include "CommandLine.h"
#include "OptionTable.h"

#ifndef QZA_VERSION
// The build may define QZA_VERSION as a string literal; without it, versionText prints "qza
// unknown". It must be a literal, since versionText joins it to the text around it by literal
// concatenation at compile time.
#define QZA_VERSION "unknown"
#endif

namespace {

// Only the help of create and sfx carries this note. It comes after the note on written archives
// and before the exit codes.
const char* const kEncipherNote =
    "The keystream of --encrypt-header and --encrypt-data (a pseudo-random generator XORed over the\n"
    "bytes) hides names and contents from casual reading; it is not encryption and does not protect\n"
    "them from anyone who wants to read them.\n";

// After the options of create and sfx: what is left out, and how the archive is put in place.
const char* const kWrittenArchiveNote =
    "FIFOs, sockets, devices, links to nothing and links back to a folder above them are left out,\n"
    "each with a warning, and the run ends with exit code 1; so it does when --exclude leaves out\n"
    "every file. The archive's path is checked before anything is gathered (a folder there, a\n"
    "missing folder, an operand that is the archive: refused at once); the archive is made afresh\n"
    "under a temporary name beside it (.qza-N.part) and renamed into place once complete, so a\n"
    "file or link there is replaced, never written through. An archive named '-' goes to standard\n"
    "output.\n";

// Only extract's help carries this note. It sits between the option lines and the selection note,
// so the checks run before writing are described next to the options that change them.
const char* const kExtractNote =
    "Without --overwrite or --skip-existing, existing files are asked about once, on the\n"
    "terminal. Whether the destination takes new files, then its free space, is checked\n"
    "first; each file is written under a temporary name (.qza-N.part) and put in place once\n"
    "its CRC has checked out. A temporary file that a killed run left is removed when its\n"
    "name is wanted, only if it is older than the run and open for writing nowhere.\n";

// The help of list, test and extract shares this note, placed right after their option lines. The
// rules for NAME and PATTERN are also those of --exclude, so this text and the exclusion matching
// have to stay in step.
const char* const kSelectionNote =
    "NAME is an entry's name as listed, with '/' or '\\' between levels; a folder's name chooses\n"
    "everything below it; '*' matches any run of characters, '?' one. Without NAME, every file.\n"
    "A NAME or PATTERN without a separator matches at any level, as */NAME does ('stdio.h' chooses\n"
    "'include/stdio.h'); --exclude follows the same rules.\n"
    "ARCHIVE '-' is standard input, read once from its first byte: list reads any archive's header\n"
    "that way, test and extract a \"QZA1\" archive only (\"QZA0\" finds its files by seeking: give\n"
    "it as a file).\n";

// Only test and extract print this note, after the selection note.
const char* const kPasswordNote =
    "Without --password-file the password is asked on the terminal; an empty one means the format's\n"
    "default pass phrase.\n";

// The general usage ends with this text, and so does the help of test, extract, create and sfx.
// For sfx, kStubOptionsText follows it with the self-extractor's own exit codes, so the two lists
// stay apart.
const char* const kExitCodes =
    "Exit codes, as the self-extractor's: 0 done; 1 cancelled or declined (extract: the overwrite\n"
    "question answered no), or for create and sfx finished with files left out; 2 failed, a file's\n"
    "CRC error included; 130 interrupted by Ctrl-C (128 plus the signal), the unfinished file removed.\n";

// Only sfx's help prints this heading. The lines below it come from optionHelpLines with
// OptionGroup::product rather than the command group.
const char* const kProductSettingsHeading =
    "For a product's users (all off by default; the self-extractor then behaves as built):\n";

// This is the last block of sfx's help, after the tool's exit codes. It describes the command line
// and exit codes of the self-extractor stub, not those of qza.
const char* const kStubOptionsText =
    "--encrypt-data is refused: the self-extractor has no password to restore such files.\n"
    "\n"
    "The self-extractor asks for the destination folder, and once before overwriting files.\n"
    "For scripts and installers it takes these options (none: it asks as above):\n"
    "  -o DIR  extract into DIR (made when missing), without the folder question\n"
    "  -y      overwrite existing files without asking\n"
    "  -n      extract nothing when some file exists already\n"
    "  -q      quiet: no window, bar or message, a refused command line included; without -o\n"
    "          it extracts into --dest (else its own folder), and without -y it keeps existing\n"
    "          files (exit 1)\n"
    "  -t      test: decode and check every file, write nothing\n"
    "  -l      list the files (Windows: in a window; Linux: on standard output)\n"
    "  -h, --help, /?  the usage\n"
    "  -x      (with --run) restore without running COMMAND\n"
    "  -- ARG...  (with --run) pass ARG... to COMMAND after its own arguments\n"
    "Letters may be joined (-yq). It checks the destination's free space first, writes each file\n"
    "under a temporary name and puts it in place once its CRC has checked out; a file that fails\n"
    "is removed and named. Its exit code: 0 every file restored, tested or listed (or the archive\n"
    "is empty); 1 the folder question cancelled, overwriting declined, or stopped by the user (the\n"
    "window's close box); 2 failed (a damaged archive or file, a file that cannot be written, no\n"
    "room, a refused command line); 130 interrupted by Ctrl-C (Linux: 128 plus the signal). With\n"
    "--run, once COMMAND has run: COMMAND's exit code (2 when it could not be started).\n";

}  // namespace

// Wrapping the literal in std::string lets operator+ append the const char* note kExitCodes.
// Adding two plain pointers would not compile.
std::string usageText() {
    return std::string(
               "usage: qza COMMAND [OPTION...] ARCHIVE [PATH...]\n"
               "  qza list    ARCHIVE [NAME...]  list the files of an archive\n"
               "  qza test    ARCHIVE [NAME...]  decode every file and check its CRC, writing nothing\n"
               "  qza extract ARCHIVE [NAME...]  restore the files below a folder\n"
               "  qza create  ARCHIVE PATH...    make an archive of files and folders\n"
               "  qza sfx     OUTPUT PATH...     make a self-extractor of files and folders\n"
               "  qza help COMMAND               the options of COMMAND (also: qza COMMAND --help)\n"
               "  qza --version\n") +
           kExitCodes;
}

std::string verbHelpText(Verb verb) {
    // The option lines are built once, before the switch. Because options is a std::string, each
    // case can start with a string literal: the literal plus options gives a std::string, and the
    // const char* notes then chain on after it.
    const std::string options = "Options:\n" + optionHelpLines(verb, OptionGroup::command);
    switch (verb) {
    case Verb::list:
        return "usage: qza list [OPTION...] ARCHIVE [NAME|PATTERN...]\n"
               "Lists each file of ARCHIVE (a plain archive or a self-extractor): size, last-write\n"
               "time, attributes (read-only, hidden, system, archive) and name.\n" +
               options + kSelectionNote;
    case Verb::test:
        return "usage: qza test [OPTION...] ARCHIVE [NAME|PATTERN...]\n"
               "Decodes every file of ARCHIVE and checks its CRC; writes nothing.\n" +
               options + kSelectionNote + kPasswordNote + kExitCodes;
    case Verb::extract:
        return "usage: qza extract [OPTION...] ARCHIVE [NAME|PATTERN...]\n"
               "Restores the files of ARCHIVE below a folder.\n" +
               options + kExtractNote + kSelectionNote + kPasswordNote + kExitCodes;
    case Verb::create:
        return "usage: qza create [OPTION...] ARCHIVE PATH...\n"
               "Makes ARCHIVE of the files and folders PATH, each under its own last name.\n" +
               options + kWrittenArchiveNote + kEncipherNote + kExitCodes;
    case Verb::sfx:
        return "usage: qza sfx [OPTION...] OUTPUT PATH...\n"
               "Makes the self-extractor OUTPUT: a stub program followed by an archive of PATH.\n" +
               options + kWrittenArchiveNote + kProductSettingsHeading +
               optionHelpLines(verb, OptionGroup::product) + kEncipherNote + kExitCodes + kStubOptionsText;
    // The verbs none, help and version have no usage of their own. They leave the switch and get
    // the general usage, as does any value that no case names.
    case Verb::none:
    case Verb::help:
    case Verb::version:
        break;
    }
    return usageText();
}

std::string versionText() { return "qza " QZA_VERSION "\n"; }

// When verbName gives null for the parsed verb, the hint points to "see 'qza --help'". Otherwise
// it names the verb, for example "see 'qza extract --help'".
std::string usageHint(const CommandLine& commandLine) {
    const char* name = verbName(commandLine.verb);
    return name == nullptr ? "see 'qza --help'" : std::string("see 'qza ") + name + " --help'";
}
