// The console and process utilities of the system layer: the password
// prompt without echo, the identity text of the running process (the
// content of the workspace lock file), the words of a command, programs
// started and waited for (the merge tool), and the opening of a URL in the
// user's web browser.
//
// Programs are started with an argument vector, never through a shell
// (platform/command_process.h): the browser command's words are the
// program and its arguments, and the URL is one argument, whatever it
// holds. One thread only.
#pragma once

#include "kelp/base/rcp.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace sys {

// Writes "Password: " (also into traceLog with trace), reads one line from
// standard input with the terminal's echo off and ends the line on
// standard output. The password itself is written nowhere.
void readPassword(zqtc::string& thePassword);
// The file name of the running program, without its directory.
void getExecutableName(zqtc::string& theName);
// The word between double quotes when it is not empty, holds a blank and
// does not begin with a double quote; else the word itself.
zqtc::string quote_command_component(const zqtc::string& theWord);
// Appends the words of theCommand: split at blanks outside double quotes
// (utils::splitFirst), empty words dropped, quotes kept.
void splitCommand(const zqtc::string& theCommand, zqtc::vector<zqtc::string>& theWords);
// The word with the double quotes that delimit its quoted stretches
// removed: the argument a program receives for it.
zqtc::string unquoteCommandWord(const zqtc::string& theWord);
// Starts the program theArguments[0] (found along PATH when it holds no
// '/') with theArguments as its argument vector, never through a shell, and
// waits until it ends; its exit status is not looked at. Returns 0, or the
// system error that kept it from starting (an empty vector: EINVAL).
int runProgram(const zqtc::vector<zqtc::string>& theArguments);
// Opens theURL in the browser that the variable BROWSER names (a command
// of words, "%1" or "\"%1\"" standing for the URL, which is else the last
// argument), or else in the desktop's default browser (xdg-open), and
// waits for the command to end. Fails with "Could not determine browser.
// ..." when none can be started.
void displayURL(const zqtc::string& theURL);

}  // namespace sys

// The identity text of the running process: "name: " + the program's file
// name + ", id: " + the process id in decimal.
RCP<zqtc::string> makeLockContent();
