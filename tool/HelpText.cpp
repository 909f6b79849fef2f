// The help of qza: the general usage, each verb's usage with its options, the version line and
// the hint printed after a usage error. Kept beside the parser so that both change together.
#include "CommandLine.h"

#ifndef QZA_VERSION
#define QZA_VERSION "unknown"
#endif

namespace {

const char* const kEncipherNote =
    "The keystream of --encrypt-header and --encrypt-data (a pseudo-random generator XORed over the\n"
    "bytes) hides names and contents from casual reading; it is not encryption and does not protect\n"
    "them from anyone who wants to read them.\n";

const char* const kCreateOptionsText =
    "  -1 .. -9            the level: -1 to -3 decode fastest, -4 to -8 balance (default -6; -7 and\n"
    "                      -8 try more), -9 is smallest\n"
    "  --order kind|path   kind (default): files by extension, name and size, which compresses\n"
    "                      better; path: in the order they were found. Listing and extraction follow it\n"
    "  --format 0|1        0: each file by itself; 1 (default): all files as one solid stream\n"
    "  --store             store without compressing\n"
    "  --encrypt-header    hide the names behind the format's keystream (see below)\n"
    "  --encrypt-data      hide the contents behind the format's keystream (see below)\n"
    "  --password-file F   the pass phrase for the keystream: F's bytes less one final line feed\n"
    "  --threads N         compress on N threads (default: one per processor)\n"
    "  --no-follow         leave links out (default: store what a link leads to)\n"
    "  --cp932-only        refuse a name CP932 cannot write (default: store it as UTF-8, which\n"
    "                      readers of the plain format show garbled)\n"
    "  --exclude PATTERN   leave out the files and folders PATTERN chooses (may be given again; one\n"
    "                      without a separator matches at any level)\n"
    "FIFOs, sockets, devices, links to nothing and links back to a folder above them are left out,\n"
    "each with a warning, and the run ends with exit code 1; so it does when --exclude leaves out\n"
    "every file. The archive's path is checked before anything is gathered (a folder there, a\n"
    "missing folder, an operand that is the archive: refused at once); the archive is made afresh\n"
    "under a temporary name beside it (.qza-N.part) and renamed into place once complete, so a\n"
    "file or link there is replaced, never written through. An archive named '-' goes to standard\n"
    "output.\n";

const char* const kReadOptionsText =
    "  --exclude PATTERN   leave out the files PATTERN chooses (may be given again)\n"
    "  --offset N          the archive starts at byte N of the file (default: found by itself)\n"
    "  --password-file F   the password: F's bytes less one final line feed\n";

const char* const kSelectionNote =
    "NAME is an entry's name as listed, with '/' or '\\' between levels; a folder's name chooses\n"
    "everything below it; '*' matches any run of characters, '?' one. Without NAME, every file.\n"
    "A NAME or PATTERN without a separator matches at any level, as */NAME does ('stdio.h' chooses\n"
    "'include/stdio.h'); --exclude follows the same rules.\n"
    "ARCHIVE '-' is standard input, read once from its first byte: list reads any archive's header\n"
    "that way, test and extract a \"QZA1\" archive only (\"QZA0\" finds its files by seeking: give\n"
    "it as a file).\n";

const char* const kVerbosityText =
    "  -q, --quiet         errors only: no progress, warnings or summary\n"
    "  -v, --verbose       each file's name as it is handled\n";

const char* const kPasswordNote =
    "Without --password-file the password is asked on the terminal; an empty one means the format's\n"
    "default pass phrase.\n";

const char* const kExitCodes =
    "Exit codes, as the self-extractor's: 0 done; 1 cancelled or declined (extract: the overwrite\n"
    "question answered no), or for create and sfx finished with files left out; 2 failed, a file's\n"
    "CRC error included; 130 interrupted by Ctrl-C (128 plus the signal), the unfinished file removed.\n";

const char* const kProductSettingsText =
    "For a product's users (all off by default; the self-extractor then behaves as built):\n"
    "  --title TEXT        the progress and list windows' title (Linux: its first line)\n"
    "  --icon FILE.ico     Windows: the program's icon, every size the file holds\n"
    "  --product NAME      Windows: the product name in its version record (default: --title,\n"
    "                      which also becomes its description)\n"
    "  --product-version N.N[.N[.N]]  Windows: the version in its version record\n"
    "  --dest FOLDER       the folder the question starts in and -q restores into: absolute, or\n"
    "                      relative to the self-extractor's own folder; the variables of the system it\n"
    "                      runs on expanded there (%TEMP%, %LOCALAPPDATA%, %ProgramFiles%; $HOME,\n"
    "                      $TMPDIR); a variable not set there is a failure, never a guess\n"
    "  --no-ask            restore into --dest without the folder question\n"
    "  --lang ja|en        the language of its messages and questions (default: ja)\n"
    "  --run COMMAND       once every file is restored and checked, run COMMAND in the destination\n"
    "                      and end with its exit code; never after a failure, a stop, -t or -l.\n"
    "                      COMMAND with a '/' (Windows also '\\') is a stored file below the\n"
    "                      destination (product/setup.exe, ./install.sh; on Linux with its execute\n"
    "                      bit); without one, a program on the system's path (its absolute folders)\n"
    "  --run-arg ARG       an argument for COMMAND (again for each, in order); it is passed as one\n"
    "                      word, through no shell. Users add theirs after --, and -x skips COMMAND\n";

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
    switch (verb) {
    case Verb::list:
        return std::string("usage: qza list [OPTION...] ARCHIVE [NAME|PATTERN...]\n"
                           "Lists each file of ARCHIVE (a plain archive or a self-extractor): size, last-write\n"
                           "time, attributes (read-only, hidden, system, archive) and name.\n"
                           "Options:\n") +
               kReadOptionsText + "  --json              one JSON document: name, size, time (UTC), attributes, CRC\n"
               "                      of each file, and the totals\n" +
               kVerbosityText + kSelectionNote;
    case Verb::test:
        return std::string("usage: qza test [OPTION...] ARCHIVE [NAME|PATTERN...]\n"
                           "Decodes every file of ARCHIVE and checks its CRC; writes nothing.\n"
                           "Options:\n") +
               kReadOptionsText + "  --threads N         decode on up to N threads\n" + kVerbosityText +
               kSelectionNote + kPasswordNote + kExitCodes;
    case Verb::extract:
        return std::string("usage: qza extract [OPTION...] ARCHIVE [NAME|PATTERN...]\n"
                           "Restores the files of ARCHIVE below a folder.\n"
                           "Options:\n"
                           "  -C DIR              restore below DIR (default: the current folder)\n"
                           "  --overwrite         replace existing files without asking\n"
                           "  --skip-existing     leave existing files as they are\n"
                           "  --force             skip the check of the destination's free space\n"
                           "  --keep-broken       keep a file that fails its CRC check (default: removed)\n") +
               kReadOptionsText + "  --threads N         decode on up to N threads\n" + kVerbosityText +
               "Without --overwrite or --skip-existing, existing files are asked about once, on the\n"
               "terminal. Whether the destination takes new files, then its free space, is checked\n"
               "first; each file is written under a temporary name (.qza-N.part) and put in place once\n"
               "its CRC has checked out. A temporary file that a killed run left is removed when its\n"
               "name is wanted, only if it is older than the run and open for writing nowhere.\n" +
               kSelectionNote + kPasswordNote + kExitCodes;
    case Verb::create:
        return std::string("usage: qza create [OPTION...] ARCHIVE PATH...\n"
                           "Makes ARCHIVE of the files and folders PATH, each under its own last name.\n"
                           "Options:\n") +
               kCreateOptionsText + kVerbosityText + kEncipherNote + kExitCodes;
    case Verb::sfx:
        return std::string("usage: qza sfx [OPTION...] OUTPUT PATH...\n"
                           "Makes the self-extractor OUTPUT: a stub program followed by an archive of PATH.\n"
                           "Options:\n"
                           "  --stub windows|linux|FILE   the stub (default: windows)\n") +
               kCreateOptionsText + kVerbosityText + kProductSettingsText + kEncipherNote + kExitCodes +
               kStubOptionsText;
    case Verb::none:
    case Verb::help:
    case Verb::version:
        break;
    }
    return usageText();
}

std::string versionText() { return "qza " QZA_VERSION "\n"; }

std::string usageHint(const CommandLine& commandLine) {
    const char* name = verbName(commandLine.verb);
    return name == nullptr ? "see 'qza --help'" : std::string("see 'qza ") + name + " --help'";
}
