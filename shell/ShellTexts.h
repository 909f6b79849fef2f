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
// The command line, shown for -h and for an option the program does not know (ASCII, so the same
// bytes in CP932). Short, as the stub's size is fixed; the README says what each option does.
constexpr char kUsage[] = "usage: [-o DIR] [-y|-n] [-q] [-t|-l|-h]\nexit code: 0 done, 1 cancelled, 2 failed";
