// The self-extractor's own texts, as CP932 (Shift-JIS) bytes, and their English counterparts for a
// self-extractor made with --lang en. shellText (FailureReport.h) picks the one of the run's
// language; the platform side shows them (wide characters on Windows, UTF-8 on a terminal). Each
// text is one object for the whole program (inline), so its address names it.
#pragma once

// 復元処理に失敗しました。
inline constexpr char kFailureMessage[] =
    "\x95\x9C\x8C\xB3\x8F\x88\x97\x9D\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// 出力先にファイルが、既に存在します。<LF>上書きしますか？
inline constexpr char kOverwriteQuestion[] =
    "\x8Fo\x97\xCD\x90\xE6\x82\xC9\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x81" "A\x8A\xF9\x82\xC9\x91\xB6\x8D\xDD"
    "\x82\xB5\x82\xDC\x82\xB7\x81" "B\n\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
// CRC Error ファイルが壊れています。
inline constexpr char kCrcErrorMessage[] =
    "CRC Error \x83t\x83@\x83" "C\x83\x8B\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// ファイルの書き込みに失敗しました。
inline constexpr char kWriteFailedMessage[] =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD\x81" "B";
// おしらせ: the caption of every message box.
inline constexpr char kMessageCaption[] = "\x82\xA8\x82\xB5\x82\xE7\x82\xB9";
// Title and window class name of the progress window.
inline constexpr char kWindowTitle[] = "QZA Self Extracter";
// 展開先フォルダの選択: the caption of the folder dialog.
inline constexpr char kBrowseCaption[] = "\x93W\x8AJ\x90\xE6\x83t\x83H\x83\x8B\x83_\x82\xCC\x91I\x91\xF0";
// Asked when the progress window's close box is clicked during the run: 展開を中止しますか？<LF>
// 書き込み中のファイルは削除され、展開済みのファイルは残ります。
inline constexpr char kStopQuestion[] =
    "\x93W\x8AJ\x82\xF0\x92\x86\x8E~\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H\n\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86"
    "\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8D\xED\x8F\x9C\x82\xB3\x82\xEA\x81" "A\x93W\x8AJ\x8D\xCF\x82\xDD\x82\xCC"
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8E" "c\x82\xE8\x82\xDC\x82\xB7\x81" "B";

// The lines below the first line of a failure message, saying what failed.
// 展開先の空き容量が足りません。
inline constexpr char kNoRoomMessage[] =
    "\x93W\x8AJ\x90\xE6\x82\xCC\x8B\xF3\x82\xAB\x97" "e\x97\xCA\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// 必要な容量: (then a number of bytes)
inline constexpr char kNeededLabel[] = "\x95K\x97v\x82\xC8\x97" "e\x97\xCA: ";
// 空き容量: (then a number of bytes)
inline constexpr char kFreeLabel[] = "\x8B\xF3\x82\xAB\x97" "e\x97\xCA: ";
// バイト, after a number
inline constexpr char kBytesUnit[] = " \x83o\x83" "C\x83g";
// 壊れているファイル: (then a count)
inline constexpr char kBrokenFilesLabel[] = "\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x83t\x83@\x83" "C\x83\x8B: ";
// 個, after a count of files
inline constexpr char kCountUnit[] = " \x8C\xC2";
// ほか (then the count of those not named)
inline constexpr char kMoreLabel[] = "\x82\xD9\x82\xA9 ";
// 個, after the count of those not named (the same bytes as kCountUnit; English words it apart)
inline constexpr char kMoreUnit[] = " \x8C\xC2";
// アーカイブのデータが壊れています。
inline constexpr char kDataDamagedMessage[] =
    "\x83" "A\x81[\x83J\x83" "C\x83u\x82\xCC\x83" "f\x81[\x83^\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// 暗号化されたファイルは展開できません。
inline constexpr char kEncipheredMessage[] =
    "\x88\xC3\x8D\x86\x89\xBB\x82\xB3\x82\xEA\x82\xBD\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x93W\x8AJ\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1\x81" "B";
// 安全に展開できないファイル名です。
inline constexpr char kUnsafeNameMessage[] =
    "\x88\xC0\x91S\x82\xC9\x93W\x8AJ\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xC5\x82\xB7\x81" "B";
// アーカイブが見つからないか、壊れています。
inline constexpr char kNoArchiveMessage[] =
    "\x83" "A\x81[\x83J\x83" "C\x83u\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE7\x82\xC8\x82\xA2\x82\xA9\x81" "A\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// メモリが足りません。
inline constexpr char kNoMemoryMessage[] = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";

// What the settings given to "qza sfx" bring: 展開後に実行するプログラムを起動できませんでした。
inline constexpr char kRunFailedMessage[] =
    "\x93W\x8AJ\x8C\xE3\x82\xC9\x8E\xC0\x8Ds\x82\xB7\x82\xE9\x83v\x83\x8D\x83O\x83\x89\x83\x80\x82\xF0\x8BN\x93\xAE"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B";
// 設定された展開先フォルダを使用できません。
inline constexpr char kDestinationSettingMessage[] =
    "\x90\xDD\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x93W\x8AJ\x90\xE6\x83t\x83H\x83\x8B\x83_\x82\xF0\x8Eg\x97p\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// 設定されていない環境変数: (then the variable)
inline constexpr char kVariableNotSetLabel[] =
    "\x90\xDD\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x8A\xC2\x8B\xAB\x95\xCF\x90\x94: ";
// この自己展開ファイルの設定が壊れています。
inline constexpr char kSettingsDamagedMessage[] =
    "\x82\xB1\x82\xCC\x8E\xA9\x8C\xC8\x93W\x8AJ\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x90\xDD\x92\xE8\x82\xAA\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// 展開後に実行: (then the program and its arguments)
inline constexpr char kRunsAfterLabel[] = "\x93W\x8AJ\x8C\xE3\x82\xC9\x8E\xC0\x8Ds: ";

// The command line, shown for -h, --help and /?, and for an option the program does not know
// (ASCII, so the same bytes in CP932).
inline constexpr char kUsage[] =
    "usage: [-o DIR] [-y|-n] [-q] [-t|-l|-h]\n"
    "  no option: ask for the destination folder, and once before overwriting files\n"
    "  -o DIR  extract into DIR (made when missing), without the folder question\n"
    "  -y      overwrite existing files without asking\n"
    "  -n      extract nothing when some file exists already\n"
    "  -q      quiet: no window, bar or message; without -o it extracts into its own\n"
    "          folder, and without -y it keeps existing files\n"
    "  -t      test: decode and check every file, write nothing\n"
    "  -l      list the files\n"
    "  -h, --help, /?  this usage\n"
    "Options may be joined (-yq).\n"
    "exit code: 0 done (restored, tested or listed); 1 cancelled, declined or stopped by\n"
    "the user; 2 failed (a damaged archive or file, a file that cannot be written, a bad\n"
    "option); 130 interrupted (Ctrl-C; 128 + the signal on Linux)\n";
// The usage's lines for a self-extractor that runs a program after restoring: -x and the words after
// "--" are taken only then (ASCII).
inline constexpr char kRunUsage[] =
    "After extracting every file it runs a program in the destination folder and ends\n"
    "with that program's exit code:\n"
    "  -x         extract without running it\n"
    "  -- ARG...  pass ARG... to it after its own arguments\n";

// The English texts, each beside the Japanese one it stands for. The window's title has none: it
// is the same in both languages.
struct EnglishText {
    const char* cp932;
    const char* english;
};
inline constexpr EnglishText kEnglishTexts[] = {
    {kFailureMessage, "The files could not be extracted."},
    {kOverwriteQuestion, "Some files exist in the destination already.\nOverwrite them?"},
    {kCrcErrorMessage, "CRC error: the file is damaged."},
    {kWriteFailedMessage, "A file could not be written."},
    {kMessageCaption, "Notice"},
    {kBrowseCaption, "Choose the destination folder"},
    {kStopQuestion, "Stop extracting?\nThe file being written is deleted; the files already extracted stay."},
    {kNoRoomMessage, "There is not enough free space in the destination."},
    {kNeededLabel, "Needed: "},
    {kFreeLabel, "Free: "},
    {kBytesUnit, " bytes"},
    {kBrokenFilesLabel, "Damaged files: "},
    {kCountUnit, ""},
    {kMoreLabel, "and "},
    {kMoreUnit, " more"},
    {kDataDamagedMessage, "The archive's data is damaged."},
    {kEncipheredMessage, "Enciphered files cannot be extracted."},
    {kUnsafeNameMessage, "This file name cannot be extracted safely."},
    {kNoArchiveMessage, "The archive is missing or damaged."},
    {kNoMemoryMessage, "There is not enough memory."},
    {kRunFailedMessage, "The program to run after extracting could not be started."},
    {kDestinationSettingMessage, "The destination folder this program was made with cannot be used."},
    {kVariableNotSetLabel, "Environment variable not set: "},
    {kSettingsDamagedMessage, "The settings stored in this program are damaged."},
    {kRunsAfterLabel, "Runs after extracting: "},
};
