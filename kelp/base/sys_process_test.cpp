// The console and process utilities: command words, the browser started
// with an argument vector (a URL with shell syntax stays one argument),
// the lock text and the password prompt.
#include "kelp/base/sys_process.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/iostream.h"

namespace {

using testing_support::readWholeFile;
using testing_support::writeTestFile;

TEST(SysProcessTest, CommandWords) {
  EXPECT_EQ(sys::quote_command_component(zqtc::string("a b")), "\"a b\"");
  EXPECT_EQ(sys::quote_command_component(zqtc::string("\"a b\"")), "\"a b\"");
  EXPECT_EQ(sys::quote_command_component(zqtc::string("\"a b")), "\"a b");
  EXPECT_EQ(sys::quote_command_component(zqtc::string("ab")), "ab");
  EXPECT_EQ(sys::quote_command_component(zqtc::string("a\tb")), "a\tb");
  EXPECT_EQ(sys::quote_command_component(zqtc::string()), "");
  zqtc::vector<zqtc::string> aWords;
  sys::splitCommand(zqtc::string("\"/opt/my browser/b\"  -url  \"%1\" x"), aWords);
  ASSERT_EQ(aWords.size(), 4u);
  EXPECT_EQ(aWords[0], "\"/opt/my browser/b\"");
  EXPECT_EQ(aWords[1], "-url");
  EXPECT_EQ(aWords[2], "\"%1\"");
  EXPECT_EQ(aWords[3], "x");
  EXPECT_EQ(sys::unquoteCommandWord(aWords[0]), "/opt/my browser/b");
  EXPECT_EQ(failureOf([] {
              zqtc::vector<zqtc::string> aNone;
              sys::splitCommand(zqtc::string("b \"x y"), aNone);
            }),
            "Unclosed quote: \"x y");
}

// The browser is a script that writes each argument it receives on a
// line of its own.
class DisplayUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    itsScript = itsDirectory.file("my browser");
    itsArguments = itsDirectory.file("arguments");
    writeTestFile(itsScript, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                 itsArguments + "'\n");
    ASSERT_EQ(chmod(itsScript.c_str(), 0700), 0);
    const char* aPath = getenv("PATH");
    itsPath = aPath != nullptr ? aPath : "";
  }
  void TearDown() override {
    unsetenv("BROWSER");
    setenv("PATH", itsPath.c_str(), 1);
  }

  // What the browser received for theURL with BROWSER set to theCommand,
  // or the failure.
  std::string opened(const std::string& theCommand, const std::string& theURL) {
    setenv("BROWSER", theCommand.c_str(), 1);
    unlink(itsArguments.c_str());
    const std::string aFailure = failureOf([&] { sys::displayURL(zqtc::string(theURL.c_str())); });
    if (aFailure != "(no error)") return aFailure;
    return readWholeFile(itsArguments);
  }

  testing_support::TemporaryDirectory itsDirectory;
  std::string itsScript;
  std::string itsArguments;
  std::string itsPath;
};

// A URL is one argument, whatever it holds: no shell reads it (before,
// the command line went to the command interpreter, which ran the part
// after the quote as a command of its own).
TEST_F(DisplayUrlTest, TheURLIsOneArgumentAndNoShellRuns) {
  const std::string aMarker = itsDirectory.file("marker");
  const std::string aURL = "file:///help.html\"; touch '" + aMarker + "'; echo \"$(id)`id`|x";
  EXPECT_EQ(opened("\"" + itsScript + "\"", aURL), aURL + "\n");
  EXPECT_NE(access(aMarker.c_str(), F_OK), 0) << "the URL ran as a command";
}

TEST_F(DisplayUrlTest, ThePlaceholderStandsForTheURL) {
  const std::string aQuoted = "\"" + itsScript + "\"";
  EXPECT_EQ(opened(aQuoted + " -url \"%1\"", "http://h/a b"), "-url\nhttp://h/a b\n");
  EXPECT_EQ(opened(aQuoted + " %1 -x", "u"), "u\n-x\n");
  // A word that only holds the placeholder is not replaced; the URL is then
  // not passed at all.
  EXPECT_EQ(opened(aQuoted + " --url=%1", "u"), "--url=%1\n");
  EXPECT_EQ(opened(aQuoted + " \"-a b\"", "u"), "-a b\nu\n");
  EXPECT_EQ(opened(aQuoted + " \"x", "u"), "Unclosed quote: \"x");
}

TEST_F(DisplayUrlTest, WithoutABrowser) {
  setenv("PATH", itsDirectory.path().c_str(), 1);
  const std::string aNone =
      "Could not determine browser. Set environment variable \"BROWSER\" to your favorite "
      "browser or install xdg-open.";
  EXPECT_EQ(opened("", "u"), aNone);
  EXPECT_EQ(opened("   ", "u"), aNone);
  EXPECT_EQ(opened("no-such-browser-of-kelp", "u"),
            "Could not start browser \"no-such-browser-of-kelp\". System error code: 2 (No such "
            "file or directory: \"no-such-browser-of-kelp\")");
}

TEST(SysProcessTest, TheLockTextNamesTheProgramAndTheProcess) {
  EXPECT_EQ(*makeLockContent(), ("name: kelp_base_tests, id: " + std::to_string(getpid())).c_str());
}

// The password is read from standard input (here a pipe, which has no
// echo to turn off) and written nowhere.
TEST(SysProcessTest, ThePasswordPromptReadsOneLine) {
  int anInput[2];
  int anOutput[2];
  ASSERT_EQ(pipe(anInput), 0);
  ASSERT_EQ(pipe(anOutput), 0);
  const pid_t aChild = fork();
  ASSERT_GE(aChild, 0);
  if (aChild == 0) {
    dup2(anInput[0], 0);
    dup2(anOutput[1], 1);
    close(anInput[1]);
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    zqtc::string aPassword;
    sys::readPassword(aPassword);
    zqtc::cout() << "[" << aPassword << "]";
    zqtc::cout().flush();
    _exit(0);
  }
  close(anInput[0]);
  close(anOutput[1]);
  ASSERT_EQ(write(anInput[1], "secr3t\nnext\n", 12), 12);
  close(anInput[1]);
  std::string aPrinted;
  char aBuffer[256];
  for (ssize_t n; (n = read(anOutput[0], aBuffer, sizeof aBuffer)) > 0;)
    aPrinted.append(aBuffer, n);
  close(anOutput[0]);
  int aStatus = 0;
  waitpid(aChild, &aStatus, 0);
  EXPECT_EQ(aPrinted, "Password: \n[secr3t]");
}

}  // namespace
