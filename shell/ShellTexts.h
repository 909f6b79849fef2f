// The self-extractor's own texts, as CP932 (Shift-JIS) bytes. The platform side converts them for
// display (wide characters on Windows, UTF-8 on a terminal).
#pragma once

// 復元処理に失敗しました。
constexpr char kFailureMessage[] =
    "\x95\x9C\x8C\xB3\x8F\x88\x97\x9D\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// 出力先にファイルが、既に存在します。<LF>上書きしますか？
constexpr char kOverwriteQuestion[] =
    "\x8Fo\x97\xCD\x90\xE6\x82\xC9\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x81" "A\x8A\xF9\x82\xC9\x91\xB6\x8D\xDD"
    "\x82\xB5\x82\xDC\x82\xB7\x81" "B\n\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
// CRC Error ファイルが壊れています。
constexpr char kCrcErrorMessage[] =
    "CRC Error \x83t\x83@\x83" "C\x83\x8B\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// ファイルの書き込みに失敗しました。
constexpr char kWriteFailedMessage[] =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD\x81" "B";
// おしらせ: the caption of every message box.
constexpr char kMessageCaption[] = "\x82\xA8\x82\xB5\x82\xE7\x82\xB9";
// Title and window class name of the progress window.
constexpr char kWindowTitle[] = "QZA Self Extracter";
// 展開先フォルダの選択: the caption of the folder dialog.
constexpr char kBrowseCaption[] = "\x93W\x8AJ\x90\xE6\x83t\x83H\x83\x8B\x83_\x82\xCC\x91I\x91\xF0";
// Asked when the progress window's close box is clicked during the run: 展開を中止しますか？<LF>
// 書き込み中のファイルは削除され、展開済みのファイルは残ります。
constexpr char kStopQuestion[] =
    "\x93W\x8AJ\x82\xF0\x92\x86\x8E~\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H\n\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86"
    "\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8D\xED\x8F\x9C\x82\xB3\x82\xEA\x81" "A\x93W\x8AJ\x8D\xCF\x82\xDD\x82\xCC"
    "\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x8E" "c\x82\xE8\x82\xDC\x82\xB7\x81" "B";

// The lines below the first line of a failure message, saying what failed.
// 展開先の空き容量が足りません。
constexpr char kNoRoomMessage[] =
    "\x93W\x8AJ\x90\xE6\x82\xCC\x8B\xF3\x82\xAB\x97" "e\x97\xCA\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";
// 必要な容量: (then a number of bytes)
constexpr char kNeededLabel[] = "\x95K\x97v\x82\xC8\x97" "e\x97\xCA: ";
// 空き容量: (then a number of bytes)
constexpr char kFreeLabel[] = "\x8B\xF3\x82\xAB\x97" "e\x97\xCA: ";
// バイト, after a number
constexpr char kBytesUnit[] = " \x83o\x83" "C\x83g";
// 壊れているファイル: (then a count)
constexpr char kBrokenFilesLabel[] = "\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x83t\x83@\x83" "C\x83\x8B: ";
// 個, after a count of files
constexpr char kCountUnit[] = " \x8C\xC2";
// ほか (then the count of those not named)
constexpr char kMoreLabel[] = "\x82\xD9\x82\xA9 ";
// アーカイブのデータが壊れています。
constexpr char kDataDamagedMessage[] =
    "\x83" "A\x81[\x83J\x83" "C\x83u\x82\xCC\x83" "f\x81[\x83^\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// 暗号化されたファイルは展開できません。
constexpr char kEncipheredMessage[] =
    "\x88\xC3\x8D\x86\x89\xBB\x82\xB3\x82\xEA\x82\xBD\x83t\x83@\x83" "C\x83\x8B\x82\xCD\x93W\x8AJ\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1\x81" "B";
// 安全に展開できないファイル名です。
constexpr char kUnsafeNameMessage[] =
    "\x88\xC0\x91S\x82\xC9\x93W\x8AJ\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xC5\x82\xB7\x81" "B";
// アーカイブが見つからないか、壊れています。
constexpr char kNoArchiveMessage[] =
    "\x83" "A\x81[\x83J\x83" "C\x83u\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE7\x82\xC8\x82\xA2\x82\xA9\x81" "A\x89\xF3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81" "B";
// メモリが足りません。
constexpr char kNoMemoryMessage[] = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B";

// The command line, shown for -h, --help and /?, and for an option the program does not know
// (ASCII, so the same bytes in CP932).
constexpr char kUsage[] =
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
