// Where qza gets a password: a file named with --password-file, or the terminal without echo.
// Passwords never come from the command line and are never printed.
#pragma once
#include <string>

// The password held by a file's bytes: all of them less one final line feed. An empty result
// stands for the format's default pass phrase.
std::string passwordFromFileBytes(const std::string& bytes);

// Reads the password file (native path). On failure returns false with a one-line reason.
bool readPasswordFile(const std::string& nativePath, std::string* password, std::string* error);

// Asks on the terminal without echo. False when there is no terminal or the input ended.
bool promptPassword(const std::string& prompt, std::string* password);
