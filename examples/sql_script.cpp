#include "examples/sql_script.h"

namespace {

// What a byte of the script belongs to.
enum class ScriptPart { Code, Quoted, Comment };

bool isScriptBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Calls visit(index, part) for every byte of `script` in order. A line
// comment's line feed is code (it ends the comment, and a line).
template <typename Visit>
void walkScript(std::string_view script, Visit visit) {
  enum class State { Code, Literal, Identifier, LineComment, BlockComment };
  State state = State::Code;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    const char next = i + 1 < script.size() ? script[i + 1] : '\0';
    switch (state) {
      case State::Code:
        if (c == '\'' || c == '"') {
          state = c == '\'' ? State::Literal : State::Identifier;
          visit(i, ScriptPart::Quoted);
        } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
          state = c == '-' ? State::LineComment : State::BlockComment;
          visit(i, ScriptPart::Comment);
          visit(++i, ScriptPart::Comment);
        } else {
          visit(i, ScriptPart::Code);
        }
        break;
      case State::Literal:
      case State::Identifier:
        // A doubled quote inside ends the text and opens it again at once,
        // which splits it no differently.
        visit(i, ScriptPart::Quoted);
        if (c == (state == State::Literal ? '\'' : '"')) state = State::Code;
        break;
      case State::LineComment:
        if (c == '\n') {
          state = State::Code;
          visit(i, ScriptPart::Code);
        } else {
          visit(i, ScriptPart::Comment);
        }
        break;
      case State::BlockComment:
        visit(i, ScriptPart::Comment);
        if (c == '*' && next == '/') {
          visit(++i, ScriptPart::Comment);
          state = State::Code;
        }
        break;
    }
  }
}

}  // namespace

std::vector<ScriptStatement> splitScript(std::string_view script) {
  bool endedBySemicolons = false;
  walkScript(script, [&](std::size_t i, ScriptPart part) {
    if (part == ScriptPart::Code && script[i] == ';') endedBySemicolons = true;
  });
  const char terminator = endedBySemicolons ? ';' : '\n';

  std::vector<ScriptStatement> statements;
  bool hasStatement = false;  // whether the piece so far holds more than blanks and comments
  std::size_t first = 0;      // then the first byte that is neither
  std::size_t counted = 0;    // the line breaks before here are counted
  std::size_t line = 1;       // the line `counted` is on
  auto endPiece = [&](std::size_t end) {
    if (hasStatement) {
      std::size_t last = end;
      while (isScriptBlank(script[last - 1])) --last;
      for (; counted < first; ++counted) line += script[counted] == '\n' ? 1 : 0;
      statements.push_back({std::string(script.substr(first, last - first)), line});
    }
    hasStatement = false;
  };
  walkScript(script, [&](std::size_t i, ScriptPart part) {
    if (part == ScriptPart::Code && script[i] == terminator) {
      endPiece(i);
    } else if (!hasStatement && part != ScriptPart::Comment && !isScriptBlank(script[i])) {
      hasStatement = true;
      first = i;
    }
  });
  endPiece(script.size());
  return statements;
}
