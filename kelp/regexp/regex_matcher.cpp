// Whole-text matching: a depth-first walk over the node list that tries
// alternatives and loop counts in ECMAScript's order and stops at the
// first whole match.
//
// A walk that fails may leave the target state changed: every choice
// point saves the state it starts from and puts it back before it tries
// its next way, and before it fails itself.
#include <algorithm>
#include <cstring>

#include "kelp/regexp/regex.h"
#include "zqt/base/zqt_except.h"

namespace zqt {

using namespace regex_nodes;

// Fills an smatch (its members are private to the engine).
class matcher_access {
 public:
  static zqtc::vector<sub_match>& groups(smatch& theResults) { return theResults.groups_; }
  static sub_match& prefix(smatch& theResults) { return theResults.prefix_; }
  static sub_match& suffix(smatch& theResults) { return theResults.suffix_; }
};

namespace {

// One capture group of the target state.
struct capture {
  const char* begin;
  const char* end;
  bool valid;
};

// One loop: the iterations done and where the current one began.
struct loop_state {
  std::int32_t count;
  const char* start;
};

bool isWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool inClass(const class_node* theClass, unsigned char theByte) {
  return theClass->bitmap != nullptr && (theClass->bitmap[theByte >> 3] & (1u << (theByte & 7)));
}

class matcher {
 public:
  matcher(const char* theBegin, const char* theEnd, const begin_node* theProgram,
          zqtc::allocator& theAllocator)
      : itsBegin(theBegin),
        itsEnd(theEnd),
        itsPosition(theBegin),
        itsCaptures(theAllocator),
        itsLoops(theAllocator),
        itsSaved(theAllocator),
        itsSavedLoops(theAllocator),
        itsPositions(theAllocator) {
    itsCaptures.resize(static_cast<std::size_t>(theProgram->groups),
                       capture{theEnd, theEnd, false});
    itsLoops.resize(static_cast<std::size_t>(theProgram->loops), loop_state{0, theBegin});
    itsStackBase = static_cast<const char*>(__builtin_frame_address(0));
  }

  bool walk(const node* theNode);
  const zqtc::vector<capture>& captures() const { return itsCaptures; }

 private:
  // The target state kept on a stack, for the choice points.
  struct mark {
    const char* position;
    std::size_t captures;
    std::size_t loops;
  };
  mark save();
  void restore(const mark& theMark);
  void forget(const mark& theMark);

  void enter();
  // One node that takes no decision; false when it fails at the position.
  bool step(const node*& theNode);
  bool alternation(const alternative_node* theNode);
  bool loop(const repetition_node* theNode);
  bool repeat(const repetition_node* theNode, std::int32_t theCount);
  bool iterate(const repetition_node* theNode, std::int32_t theCount);
  bool repetitionEnd(const repetition_end_node* theNode);
  bool simpleLoop(const repetition_node* theNode);
  // The bytes that each iteration of the loop's body matches when the body
  // is one node of a fixed width (a class, any character, a literal run),
  // else 0; and the loop over such a body.
  static std::size_t fixedWidth(const repetition_node* theNode);
  bool fixedWidthLoop(const repetition_node* theNode, std::size_t theWidth);
  // One iteration of a simple loop's body (no decision inside it).
  bool body(const repetition_node* theNode);

  const char* const itsBegin;
  const char* const itsEnd;
  const char* itsPosition;
  zqtc::vector<capture> itsCaptures;
  zqtc::vector<loop_state> itsLoops;
  zqtc::vector<capture> itsSaved;
  zqtc::vector<loop_state> itsSavedLoops;
  zqtc::vector<const char*> itsPositions;
  std::uint64_t itsSteps = 0;
  const char* itsStackBase;
};

void matcher::enter() {
  if (++itsSteps > regex_step_limit) {
    zqtc::throw_regex_error(__FILE__, __LINE__, regex_constants::error_complexity, nullptr);
  }
  const char* const aFrame = static_cast<const char*>(__builtin_frame_address(0));
  const std::size_t aDepth = aFrame < itsStackBase
                                 ? static_cast<std::size_t>(itsStackBase - aFrame)
                                 : static_cast<std::size_t>(aFrame - itsStackBase);
  if (aDepth > regex_stack_limit) {
    zqtc::throw_regex_error(__FILE__, __LINE__, regex_constants::error_stack, nullptr);
  }
}

matcher::mark matcher::save() {
  const mark aMark{itsPosition, itsSaved.size(), itsSavedLoops.size()};
  itsSaved.insert(itsSaved.end(), itsCaptures.begin(), itsCaptures.end());
  itsSavedLoops.insert(itsSavedLoops.end(), itsLoops.begin(), itsLoops.end());
  return aMark;
}

void matcher::restore(const mark& theMark) {
  itsPosition = theMark.position;
  // copy_n, not memcpy: the vectors of a pattern without loops or groups
  // have no storage, and memcpy must not be given their null pointer.
  std::copy_n(itsSaved.data() + theMark.captures, itsCaptures.size(), itsCaptures.begin());
  std::copy_n(itsSavedLoops.data() + theMark.loops, itsLoops.size(), itsLoops.begin());
}

void matcher::forget(const mark& theMark) {
  itsSaved.resize(theMark.captures);
  itsSavedLoops.resize(theMark.loops);
}

bool matcher::step(const node*& theNode) {
  switch (theNode->kind) {
    case begin:
    case no_op:
    case group_start:
    case group_end:
    case alternation_end:
      break;
    case start_of_line:
      if (itsPosition != itsBegin && itsPosition[-1] != '\n') return false;
      break;
    case end_of_line:
      if (itsPosition != itsEnd && *itsPosition != '\n') return false;
      break;
    case word_boundary: {
      const bool aBefore =
          itsPosition != itsBegin && isWordByte(static_cast<unsigned char>(itsPosition[-1]));
      const bool anAfter =
          itsPosition != itsEnd && isWordByte(static_cast<unsigned char>(*itsPosition));
      const bool aBoundary = aBefore != anAfter;
      if (aBoundary == ((theNode->flags & negate) != 0)) return false;
      break;
    }
    case any_character:
      if (itsPosition == itsEnd || *itsPosition == '\n' || *itsPosition == '\r') return false;
      ++itsPosition;
      break;
    case kind::string: {
      const auto* aRun = static_cast<const string_node*>(theNode);
      if (static_cast<std::size_t>(itsEnd - itsPosition) < aRun->size ||
          std::memcmp(itsPosition, aRun->bytes, aRun->size) != 0) {
        return false;
      }
      itsPosition += aRun->size;
      break;
    }
    case character_class: {
      if (itsPosition == itsEnd) return false;
      const auto* aClass = static_cast<const class_node*>(theNode);
      std::size_t aLength = 0;
      for (std::size_t i = 0; i < aClass->element_count && aLength == 0; ++i) {
        const collating_element& anElement = aClass->elements[i];
        if (static_cast<std::size_t>(itsEnd - itsPosition) >= anElement.size &&
            std::memcmp(itsPosition, anElement.bytes, anElement.size) == 0) {
          aLength = anElement.size;
        }
      }
      if (aLength == 0 && inClass(aClass, static_cast<unsigned char>(*itsPosition))) aLength = 1;
      const bool aMember = aLength != 0;
      if (aMember == ((aClass->flags & negate) != 0)) return false;
      itsPosition += aLength == 0 ? 1 : aLength;
      break;
    }
    case capture_start: {
      // A group that starts again (in the next iteration of a loop) takes
      // no part until it ends, and neither do the groups after it.
      const auto aGroup =
          static_cast<std::size_t>(static_cast<const capture_start_node*>(theNode)->group);
      itsCaptures[aGroup].begin = itsPosition;
      for (std::size_t i = aGroup; i < itsCaptures.size(); ++i) itsCaptures[i].valid = false;
      break;
    }
    case capture_end: {
      capture& aGroup = itsCaptures[static_cast<std::size_t>(
          static_cast<const capture_end_node*>(theNode)->start->group)];
      aGroup.end = itsPosition;
      aGroup.valid = true;
      break;
    }
    case back_reference: {
      const capture& aGroup = itsCaptures[static_cast<std::size_t>(
          static_cast<const back_reference_node*>(theNode)->group)];
      if (aGroup.valid) {
        const auto aLength = static_cast<std::size_t>(aGroup.end - aGroup.begin);
        if (static_cast<std::size_t>(itsEnd - itsPosition) < aLength ||
            std::memcmp(itsPosition, aGroup.begin, aLength) != 0) {
          return false;
        }
        itsPosition += aLength;
      }
      break;
    }
    case lookahead:
    case negative_lookahead: {
      const bool aPositive = theNode->kind == lookahead;
      const mark aMark = save();
      const bool aFound = walk(static_cast<const lookahead_node*>(theNode)->sequence);
      if (aFound && aPositive) {
        // The captures made inside stay; the position goes back.
        itsPosition = aMark.position;
      } else {
        restore(aMark);
      }
      forget(aMark);
      if (aFound != aPositive) return false;
      break;
    }
    default:
      return false;
  }
  theNode = theNode->next;
  return true;
}

bool matcher::walk(const node* theNode) {
  enter();
  for (;;) {
    switch (theNode->kind) {
      case lookahead_end:
        return true;
      case end:
        return itsPosition == itsEnd;
      case alternative:
        return alternation(static_cast<const alternative_node*>(theNode));
      case repetition:
        return loop(static_cast<const repetition_node*>(theNode));
      case repetition_end:
        return repetitionEnd(static_cast<const repetition_end_node*>(theNode));
      default:
        if (!step(theNode)) return false;
        break;
    }
  }
}

bool matcher::alternation(const alternative_node* theNode) {
  const mark aMark = save();
  const node* aBranch = theNode->next;
  for (const alternative_node* aNext = theNode->next_branch;; aNext = aNext->next_branch) {
    if (walk(aBranch)) {
      forget(aMark);
      return true;
    }
    restore(aMark);
    if (aNext == nullptr) break;
    aBranch = aNext->next;
  }
  forget(aMark);
  return false;
}

bool matcher::loop(const repetition_node* theNode) {
  if (theNode->simple == simple_loop::yes) return simpleLoop(theNode);
  return repeat(theNode, 0);
}

bool matcher::repeat(const repetition_node* theNode, std::int32_t theCount) {
  const node* const aRest = theNode->repetition_end->next;
  if (theNode->maximum != -1 && theCount >= theNode->maximum) return walk(aRest);
  if (theCount < theNode->minimum) return iterate(theNode, theCount);
  const mark aMark = save();
  const bool aGreedy = (theNode->flags & greedy) != 0;
  bool aMatched = aGreedy ? iterate(theNode, theCount) : walk(aRest);
  if (!aMatched) {
    restore(aMark);
    aMatched = aGreedy ? walk(aRest) : iterate(theNode, theCount);
  }
  forget(aMark);
  return aMatched;
}

bool matcher::iterate(const repetition_node* theNode, std::int32_t theCount) {
  itsLoops[static_cast<std::size_t>(theNode->loop)] = loop_state{theCount, itsPosition};
  return walk(theNode->next);
}

bool matcher::repetitionEnd(const repetition_end_node* theNode) {
  const repetition_node* const aLoop = theNode->repetition;
  const loop_state aState = itsLoops[static_cast<std::size_t>(aLoop->loop)];
  // An iteration beyond the minimum that matched nothing ends no match.
  if (aState.count >= aLoop->minimum && itsPosition == aState.start) return false;
  return repeat(aLoop, aState.count + 1);
}

bool matcher::body(const repetition_node* theNode) {
  const node* aNode = theNode->next;
  while (aNode != theNode->repetition_end) {
    if (!step(aNode)) return false;
  }
  return true;
}

std::size_t matcher::fixedWidth(const repetition_node* theNode) {
  const node* const aBody = theNode->next;
  if (aBody->next != theNode->repetition_end) return 0;
  switch (aBody->kind) {
    case any_character:
      return 1;
    case character_class:
      return static_cast<const class_node*>(aBody)->element_count == 0 ? 1 : 0;
    case kind::string:
      return static_cast<const string_node*>(aBody)->size;
    default:
      return 0;
  }
}

bool matcher::fixedWidthLoop(const repetition_node* theNode, std::size_t theWidth) {
  const node* const aRest = theNode->repetition_end->next;
  const std::int32_t aMaximum = theNode->maximum;
  const char* const aStart = itsPosition;
  // Every iteration matches theWidth bytes or fails, whatever came before:
  // the counts are found by one scan, the positions follow from them.
  std::int32_t aCount = 0;
  const node* const aBody = theNode->next;
  while (aMaximum == -1 || aCount < aMaximum) {
    const node* aNode = aBody;
    if (!step(aNode)) break;
    ++aCount;
  }
  itsSteps += static_cast<std::uint64_t>(aCount);
  enter();
  if (aCount < theNode->minimum) return false;
  const mark anEntry = save();
  const std::size_t aGroups = itsCaptures.size();
  const auto aTry = [&](std::int32_t theCount) {
    itsPosition = aStart + static_cast<std::size_t>(theCount) * theWidth;
    std::copy_n(itsSaved.data() + anEntry.captures, aGroups, itsCaptures.begin());
    std::copy_n(itsSavedLoops.data() + anEntry.loops, itsLoops.size(), itsLoops.begin());
    return walk(aRest);
  };
  bool aMatched = false;
  if ((theNode->flags & greedy) != 0) {
    for (std::int32_t c = aCount; c >= theNode->minimum && !aMatched; --c) aMatched = aTry(c);
  } else {
    for (std::int32_t c = theNode->minimum; c <= aCount && !aMatched; ++c) aMatched = aTry(c);
  }
  if (!aMatched) restore(anEntry);
  forget(anEntry);
  return aMatched;
}

bool matcher::simpleLoop(const repetition_node* theNode) {
  if (theNode->group_count == 0) {
    if (const std::size_t aWidth = fixedWidth(theNode); aWidth != 0) {
      return fixedWidthLoop(theNode, aWidth);
    }
  }
  const node* const aRest = theNode->repetition_end->next;
  const bool aGreedy = (theNode->flags & greedy) != 0;
  const std::int32_t aMaximum = theNode->maximum;
  const mark anEntry = save();
  // The minimum first; an iteration that matches nothing completes it (the
  // body takes no decision, so every further one would match nothing too).
  std::int32_t aCount = 0;
  bool aFailed = false;
  while (aCount < theNode->minimum) {
    const char* const aStart = itsPosition;
    enter();
    if (!body(theNode)) {
      aFailed = true;
      break;
    }
    ++aCount;
    if (itsPosition == aStart) aCount = theNode->minimum;
  }
  if (aFailed) {
    restore(anEntry);
    forget(anEntry);
    return false;
  }
  if (!aGreedy) {
    for (;;) {
      const mark aMark = save();
      if (walk(aRest)) {
        forget(anEntry);
        return true;
      }
      restore(aMark);
      forget(aMark);
      const char* const aStart = itsPosition;
      if ((aMaximum != -1 && aCount >= aMaximum)) break;
      enter();
      if (!body(theNode) || itsPosition == aStart) break;
      ++aCount;
    }
    restore(anEntry);
    forget(anEntry);
    return false;
  }
  // Greedy: as many iterations as the body gives, then the rest from the
  // most down to the minimum. The state after each count is kept.
  zqtc::vector<capture>& aSaved = itsSaved;
  const std::size_t aFirstMark = aSaved.size();
  const std::size_t aGroups = itsCaptures.size();
  const std::size_t aFirstPosition = itsPositions.size();
  const bool aKeepsCaptures = theNode->group_count > 0;
  for (;;) {
    itsPositions.push_back(itsPosition);
    if (aKeepsCaptures) aSaved.insert(aSaved.end(), itsCaptures.begin(), itsCaptures.end());
    if (aMaximum != -1 && aCount >= aMaximum) break;
    const char* const aStart = itsPosition;
    enter();
    if (!body(theNode) || itsPosition == aStart) break;
    ++aCount;
  }
  bool aMatched = false;
  for (std::size_t i = itsPositions.size(); i > aFirstPosition && !aMatched;) {
    --i;
    itsPosition = itsPositions[i];
    // The captures after i iterations (or at the entry, when the body
    // makes none), whatever a failed try of the rest left.
    const capture* const aCaptures =
        aKeepsCaptures ? aSaved.data() + aFirstMark + (i - aFirstPosition) * aGroups
                       : aSaved.data() + anEntry.captures;
    std::copy_n(aCaptures, aGroups, itsCaptures.begin());
    std::copy_n(itsSavedLoops.data() + anEntry.loops, itsLoops.size(), itsLoops.begin());
    itsPositions.resize(i + 1);
    aSaved.resize(aKeepsCaptures ? aFirstMark + (i - aFirstPosition + 1) * aGroups : aFirstMark);
    aMatched = walk(aRest);
    itsPositions.resize(i);
  }
  itsPositions.resize(aFirstPosition);
  if (!aMatched) restore(anEntry);
  forget(anEntry);
  return aMatched;
}

}  // namespace

bool regex_match(const char* first, const char* last, smatch& results, const regex& expression,
                 zqtc::allocator& allocator) {
  zqtc::vector<sub_match>& aGroups = matcher_access::groups(results);
  aGroups.clear();
  const begin_node* const aProgram = expression.program();
  if (aProgram == nullptr) return false;
  matcher aMatcher(first, last, aProgram, allocator);
  if (!aMatcher.walk(aProgram)) return false;
  for (const capture& aCapture : aMatcher.captures()) {
    aGroups.push_back(aCapture.valid ? sub_match{aCapture.begin, aCapture.end, true}
                                     : sub_match{last, last, false});
  }
  matcher_access::prefix(results) = sub_match{first, aGroups[0].first, true};
  matcher_access::suffix(results) = sub_match{aGroups[0].second, last, true};
  return true;
}

}  // namespace zqt
