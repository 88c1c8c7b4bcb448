// Reading and writing the workspace's config and status files.
#include "kelp/workspace/workspace_files.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_relations.h"
#include "kelp/base/utils.h"
#include "kelp/hash/content_hash.h"
#include "kelp/json/json.h"
#include "zqt/base/iostream.h"

namespace RepositoryAccess {

namespace {

// The parsed text of a workspace file, with the allocator its values
// belong to.
struct ParsedFile {
  json::Allocator itsAllocator;
  json::Object itsObject;
};

// theContent: the text of the file theFileName, which names it in the
// failure.
void parse(const zqtc::string& theFileName, const zqtc::string& theContent, ParsedFile& theParsed) {
  if (!json::jsonParse(theContent.data(), theContent.size(), theParsed.itsObject,
                       theParsed.itsAllocator)) {
    KELP_FAIL("jsonParse", "Could not parse workspace file \"" << theFileName << "\"");
  }
}

void parse(const zqtc::string& theFileName, ParsedFile& theParsed) {
  parse(theFileName, *sys::readWholeFile(theFileName), theParsed);
}

// The members other than theKnown, each as the JSON text of its value.
void keepUnknownMembers(const json::Object& theObject, std::initializer_list<const char*> theKnown,
                        zqtc::map<zqtc::string, zqtc::string>& theUnknown) {
  for (const auto& aMember : theObject) {
    bool aKnown = false;
    for (const char* aName : theKnown) aKnown = aKnown || aMember.first == aName;
    if (aKnown) continue;
    zqtc_adp::stringstream aText;
    json::write(aText, aMember.second);
    theUnknown.insert(zqtc::pair<const zqtc::string, zqtc::string>(aMember.first, aText.str()));
  }
}

// ",\n" and "\"name\":" and the JSON text of each kept member.
void writeUnknownMembers(zqtc::ostream& theText,
                         const zqtc::map<zqtc::string, zqtc::string>& theUnknown) {
  for (const auto& aMember : theUnknown) {
    theText << ",\n\"";
    json::writeString(theText, aMember.first);
    theText << "\":" << aMember.second;
  }
}

// "\"name\":\"value\",\n" with the value escaped.
void writeStringMember(zqtc::ostream& theText, const char* theName, const zqtc::string& theValue) {
  theText << "\"" << theName << "\":\"";
  json::writeString(theText, theValue);
  theText << "\",\n";
}

// The JSON strings of theValues, a line each after the first:
// "\"a\",\n\"b\"".
void writeStringList(zqtc::ostream& theText, const zqtc::set<zqtc::string>& theValues) {
  bool aFirst = true;
  for (const zqtc::string& aValue : theValues) {
    theText << (aFirst ? "\"" : ",\n\"");
    aFirst = false;
    json::writeString(theText, aValue);
    theText << "\"";
  }
}

// The end of a workspace file's text (the kept members and the object's
// end), and the text written over theFileName.
void writeFileEnd(zqtc_adp::stringstream& theText,
                  const zqtc::map<zqtc::string, zqtc::string>& theUnknown,
                  const zqtc::string& theFileName) {
  writeUnknownMembers(theText, theUnknown);
  theText << "\n}\n";
  sys::overwriteFile(theFileName, theText.str());
}

// A line on standard output and, with trace, in traceLog.
void report(const zqtc::string& theLine) {
  zqtc::cout() << theLine << zqtc::endl;
  if (isParameterSet(parameters::trace())) traceLog() << theLine << "\n";
}

// theSub is a sub package of theSuper: theSuper and a '.' begin it, and it
// is longer.
bool isSubPackage(const zqtc::string& theSub, const zqtc::string& theSuper) {
  return theSub.size() > theSuper.size() + 1 && theSub.starts_with(theSuper) &&
         theSub[theSuper.size()] == '.';
}

// A string that WrittenStatusText copied into a TextArena.
struct ArenaText {
  char* itsText = nullptr;
  std::size_t itsSize = 0;
  zqtc::string view() const noexcept { return TextArena::view(itsText, itsSize); }
  // A record's view, with the zero written after the characters.
  RecordText record() const {
    itsText[itsSize] = '\0';
    return RecordText::view(itsText, itsSize);
  }
  // An owned copy, for the few strings that are not records'.
  zqtc::string copy() const { return zqtc::string(itsText, itsSize); }
};

// The status file's text as WorkSpaceStatusFile::write lays it out, read in
// one pass where it stands: no tree of the file, no member names, each
// value copied once, each name made absolute as it is copied. A value goes
// over the text already read where that has room for it (a record's quotes
// and member names are mostly longer than the workspace directory its name
// gains), else into the arena of the records' strings: so the records take
// mostly memory the text already holds, which the status file keeps, not
// as many pages again. It takes only what write makes of a file without
// kept members, with the slash as a string's one escape ("\/"); any other
// byte (another escape, other spacing, another member or order, a cut or
// damaged file) makes read return false, and the general reader reads the
// text (or refuses it) by the JSON rules. So the two read one text alike.
class WrittenStatusText {
 public:
  // theText is written over as it is read.
  WrittenStatusText(char* theText, std::size_t theSize)
      : itsNext(theText), itsEnd(theText + theSize), itsWritten(theText) {}

  // theBase: the workspace directory with its trailing slash. Fills the
  // results only when the whole text is read; the records' strings are
  // then views of theTexts or of the text, which the caller keeps as long
  // as theTexts. Whether it succeeds or not, the text is no longer the
  // file's.
  bool read(const zqtc::string& theBase, zqtc::string& theName,
            WorkSpaceStatusFile::FileStatuses& theRecords, zqtc::set<zqtc::string>& theConflicts,
            TextArena& theTexts) {
    const zqtc::string aNoPrefix;
    TextArena aTexts;
    // On the records' allocator, as the swap exchanges allocators too.
    WorkSpaceStatusFile::FileStatuses aRecords(theRecords.get_allocator());
    zqtc::set<zqtc::string> aConflicts;
    ArenaText aNameText;
    if (!literal("{\n\"name\":") || !string(aNoPrefix, aTexts, aNameText) ||
        !literal(",\n\"filenames\":[")) {
      return false;
    }
    zqtc::string aName = aNameText.copy();
    if (!literal("]")) {
      do {
        ArenaText aFile;
        ArenaText aSha1Value;
        ArenaText aTimeStamp;
        std::int32_t aBaseVersion = 0;
        if (!literal("{\"filename\":") || !string(theBase, aTexts, aFile) ||
            !literal(",\"sha1value\":") || !string(aNoPrefix, aTexts, aSha1Value) ||
            !literal(",\"timest\":") || !string(aNoPrefix, aTexts, aTimeStamp) ||
            !literal(",\"baseversion\":") || !number(aBaseVersion) || !literal("}")) {
          return false;
        }
        // Written in order of their names: each belongs at the end. Of two
        // records of one file the first stays. The strings are built as
        // views where they stand (assigned, a view would be copied).
        aRecords.emplace_hint(aRecords.end(), RecordName::of(aFile.view()),
                              FileStatus{aSha1Value.record(), aTimeStamp.record(), aBaseVersion});
      } while (literal(",\n"));
      if (!literal("]")) return false;
    }
    if (!literal(",\n\"conflicts\":[")) return false;
    if (!literal("]")) {
      do {
        ArenaText aFile;
        if (!string(theBase, aTexts, aFile)) return false;
        aConflicts.insert(aConflicts.end(), aFile.copy());
      } while (literal(",\n"));
      if (!literal("]")) return false;
    }
    // What follows the root's end is not looked at, as by the JSON reader.
    if (!literal("\n}")) return false;
    theName.swap(aName);
    theTexts.adopt(aTexts);
    theRecords.swap(aRecords);
    theConflicts.swap(aConflicts);
    return true;
  }

 private:
  bool literal(std::string_view theText) {
    if (static_cast<std::size_t>(itsEnd - itsNext) < theText.size() ||
        std::memcmp(itsNext, theText.data(), theText.size()) != 0) {
      return false;
    }
    itsNext += theText.size();
    return true;
  }
  // The quoted string at the text's position, its quotes taken off.
  bool quoted(const char*& theStart, const char*& theEnd) {
    if (itsNext == itsEnd || *itsNext != '"') return false;
    theStart = itsNext + 1;
    theEnd = static_cast<const char*>(
        std::memchr(theStart, '"', static_cast<std::size_t>(itsEnd - theStart)));
    if (theEnd == nullptr) return false;
    itsNext = theEnd + 1;
    return true;
  }
  // thePrefix and a string whose escapes are all "\/", copied over the
  // text read before it or into theTexts, whose view of it theText makes.
  // A name holds no backslash after it, so it needs no normalising.
  bool string(const zqtc::string& thePrefix, TextArena& theTexts, ArenaText& theText) {
    const char* p = nullptr;
    const char* anEnd = nullptr;
    if (!quoted(p, anEnd)) return false;
    // Over the text when the prefix ends before the string's first
    // character: the rest then never overtakes what it copies (an escape
    // makes one character of two), and its zero goes at most where the
    // closing quote was. Else at most this long in the arena.
    const bool anInPlace = thePrefix.size() <= static_cast<std::size_t>(p - itsWritten);
    char* const aStart =
        anInPlace ? itsWritten
                  : theTexts.allocate(thePrefix.size() + static_cast<std::size_t>(anEnd - p));
    char* aTo = aStart;
    std::memcpy(aTo, thePrefix.data(), thePrefix.size());
    aTo += thePrefix.size();
    for (;;) {
      const auto* const anEscape =
          static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(anEnd - p)));
      if (anEscape == nullptr) break;
      // An escaped quote ends the search early: the quote is right after.
      if (anEscape + 1 == anEnd || anEscape[1] != '/') return false;
      std::memmove(aTo, p, static_cast<std::size_t>(anEscape - p));
      aTo += anEscape - p;
      *aTo++ = '/';
      p = anEscape + 2;
    }
    std::memmove(aTo, p, static_cast<std::size_t>(anEnd - p));
    aTo += anEnd - p;
    theText = ArenaText{aStart, static_cast<std::size_t>(aTo - aStart)};
    // The zero's place is the string's.
    if (anInPlace) itsWritten = aTo + 1;
    return true;
  }
  // A string of an optional '-' and one to nine digits (more is left to
  // the general reader, which saturates).
  bool number(std::int32_t& theValue) {
    const char* p = nullptr;
    const char* anEnd = nullptr;
    if (!quoted(p, anEnd)) return false;
    const bool aNegative = p != anEnd && *p == '-';
    if (aNegative) ++p;
    if (p == anEnd || anEnd - p > 9) return false;
    std::int32_t aValue = 0;
    for (; p != anEnd; ++p) {
      if (*p < '0' || *p > '9') return false;
      aValue = aValue * 10 + (*p - '0');
    }
    theValue = aNegative ? -aValue : aValue;
    return true;
  }

  const char* itsNext;
  const char* const itsEnd;
  // The text before it holds the values copied over it; never past itsNext.
  char* itsWritten;
};

}  // namespace

WorkSpaceFile::~WorkSpaceFile() = default;

// ---- The config file ----

WorkSpaceConfigFile::WorkSpaceConfigFile(const zqtc::string& theFileName)
    : WorkSpaceFile(theFileName) {}

WorkSpaceConfigFile::WorkSpaceConfigFile(const zqtc::string& theFileName,
                                         const zqtc::string& theName, const zqtc::string& theKey,
                                         const zqtc::string& theHostName,
                                         const zqtc::string& theUser,
                                         const RCP<Version>& theClientFormatVersion)
    : WorkSpaceFile(theFileName),
      itsName(theName),
      itsKey(theKey),
      itsHostName(theHostName),
      itsUser(theUser),
      itsClientFormatVersion(theClientFormatVersion) {}

void WorkSpaceConfigFile::read() {
  ParsedFile aFile;
  parse(itsFileName, aFile);
  const json::Object& anObject = aFile.itsObject;
  itsName = json::getString(anObject, zqtc::string("name"));
  struct Optional {
    const char* itsName;
    zqtc::string& itsValue;
  };
  const Optional kOptional[] = {
      {"hostname", itsHostName}, {"user", itsUser}, {"database", itsDatabase}, {"key", itsKey}};
  for (const Optional& aMember : kOptional) {
    const zqtc::string aName(aMember.itsName);
    if (json::hasMember(anObject, aName)) aMember.itsValue = json::getString(anObject, aName);
  }
  const zqtc::string aVersionName("client_format_version");
  if (json::hasMember(anObject, aVersionName)) {
    itsClientFormatVersion = RCP<Version>(new Version(json::getString(anObject, aVersionName)));
    const Version aCurrent(::getClientFormatVersion());
    if (aCurrent.getMajor() < itsClientFormatVersion->getMajor()) {
      zqtc::string aCurrentText;
      zqtc::string aFileText;
      aCurrent.toString(aCurrentText);
      itsClientFormatVersion->toString(aFileText);
      KELP_FAIL("aCurrent.getMajor() >= aFile.getMajor()",
                "Outdated Kelp version (Kelp client format version: "
                    << aCurrentText << ", workspace file client format version: " << aFileText);
    }
  }
  for (const json::Value& aPackage : json::getList(anObject, zqtc::string("trackedPackages"))) {
    itsTrackedPackages.insert(json::asString(aPackage));
  }
  keepUnknownMembers(
      anObject,
      {"name", "hostname", "user", "key", "database", "client_format_version", "trackedPackages"},
      itsUnknownMembers);
}

void WorkSpaceConfigFile::write() {
  zqtc_adp::stringstream aText;
  aText << "{\n";
  writeStringMember(aText, "name", itsName);
  writeStringMember(aText, "hostname", itsHostName);
  writeStringMember(aText, "user", itsUser);
  writeStringMember(aText, "database", itsDatabase);
  writeStringMember(aText, "key", itsKey);
  // Always the running client's version.
  writeStringMember(aText, "client_format_version", ::getClientFormatVersion());
  aText << "\"trackedPackages\":[";
  writeStringList(aText, itsTrackedPackages);
  aText << "]";
  writeFileEnd(aText, itsUnknownMembers, itsFileName);
  itsModified = false;
}

void WorkSpaceConfigFile::trackPackage(const zqtc::string& thePackage,
                                       zqtc::set<zqtc::string>& theRemoved) {
  if (itsTrackedPackages.find(thePackage) != itsTrackedPackages.end()) {
    report("Package \"" + thePackage + "\" is already tracked.");
    return;
  }
  for (const zqtc::string& aTracked : itsTrackedPackages) {
    if (isSubPackage(thePackage, aTracked)) {
      report("Package \"" + thePackage + "\" is already tracked (the tracked package \"" +
             aTracked + "\" is a super package of it).");
      return;
    }
  }
  for (const zqtc::string& aTracked : itsTrackedPackages) {
    if (isSubPackage(aTracked, thePackage)) theRemoved.insert(aTracked);
  }
  for (const zqtc::string& aRemoved : theRemoved) itsTrackedPackages.erase(aRemoved);
  itsTrackedPackages.insert(thePackage);
  itsModified = true;
}

void WorkSpaceConfigFile::untrackPackage(const zqtc::string& thePackage) {
  if (itsTrackedPackages.erase(thePackage) == 0) {
    report("Package \"" + thePackage + "\" is already untracked.");
    return;
  }
  itsModified = true;
}

// ---- The status file ----

const zqtc::string& dummyChangeHash() {
  static const zqtc::string aHash =
      hash::calc(zqtc::string("tHE_hAsH_vAlUe_oF_tHiS_sTrInG_rEpReSeNtS_a_dUmMy_cHaNgE"));
  return aHash;
}

WorkSpaceStatusFile::WorkSpaceStatusFile(const zqtc::string& theFileName,
                                         const zqtc::string& theWorkSpaceDirectory)
    : WorkSpaceFile(theFileName), itsWorkSpaceDirectory(theWorkSpaceDirectory) {}

WorkSpaceStatusFile::WorkSpaceStatusFile(const zqtc::string& theFileName,
                                         const zqtc::string& theName,
                                         const zqtc::string& theWorkSpaceDirectory)
    : WorkSpaceFile(theFileName), itsName(theName), itsWorkSpaceDirectory(theWorkSpaceDirectory) {}

void WorkSpaceStatusFile::read() {
  RCP<zqtc::string> aContent = sys::readWholeFile(itsFileName);
  if (itsFileNames.empty() && itsConflicts.empty() && itsUnknownMembers.empty()) {
    zqtc::string aBase;
    sys::withTrailingSlash(itsWorkSpaceDirectory, aBase);
    WrittenStatusText aText(aContent->begin(), aContent->size());
    if (aText.read(aBase, itsName, itsFileNames, itsConflicts, itsRecordTexts)) {
      itsRecordTexts.keep(aContent);
      return;
    }
    // The one-pass reader wrote over the text: the general reader reads
    // the file anew.
    aContent = sys::readWholeFile(itsFileName);
  }
  ParsedFile aFile;
  parse(itsFileName, *aContent, aFile);
  const json::Object& anObject = aFile.itsObject;
  itsName = json::getString(anObject, zqtc::string("name"));
  const zqtc::string aBaseVersionName("baseversion");
  for (const json::Value& anEntry : json::getList(anObject, zqtc::string("filenames"))) {
    const json::Object& aRecord = json::asObject(anEntry);
    FileStatus aStatus;
    const zqtc::string& aRelative = json::getString(aRecord, zqtc::string("filename"));
    aStatus.itsSha1Value = RecordText(json::getString(aRecord, zqtc::string("sha1value")));
    aStatus.itsTimeStamp = RecordText(json::getString(aRecord, zqtc::string("timest")));
    if (json::hasMember(aRecord, aBaseVersionName)) {
      aStatus.itsBaseVersion = utils::leadingNumber(json::getString(aRecord, aBaseVersionName));
    }
    zqtc::string anAbsolute;
    sys::relativeToAbsoluteName(aRelative, itsWorkSpaceDirectory, anAbsolute);
    // Of two entries for one file the first stays.
    itsFileNames.insert(FileStatuses::value_type(anAbsolute, std::move(aStatus)));
  }
  for (const json::Value& aConflict : json::getList(anObject, zqtc::string("conflicts"))) {
    zqtc::string anAbsolute;
    sys::relativeToAbsoluteName(json::asString(aConflict), itsWorkSpaceDirectory, anAbsolute);
    itsConflicts.insert(anAbsolute);
  }
  keepUnknownMembers(anObject, {"name", "filenames", "conflicts"}, itsUnknownMembers);
}

void WorkSpaceStatusFile::write() {
  zqtc_adp::stringstream aText;
  aText << "{\n";
  writeStringMember(aText, "name", itsName);
  aText << "\"filenames\":[";
  bool aFirst = true;
  for (const auto& aRecord : itsFileNames) {
    zqtc::string aRelative;
    sys::absoluteToRelativeFileName(aRecord.first, itsWorkSpaceDirectory, aRelative);
    aText << (aFirst ? "" : ",\n") << "{\"filename\":\"";
    aFirst = false;
    json::writeString(aText, aRelative);
    aText << "\",\"sha1value\":\"";
    json::writeString(aText, aRecord.second.itsSha1Value.str());
    aText << "\",\"timest\":\"";
    json::writeString(aText, aRecord.second.itsTimeStamp.str());
    aText << "\",\"baseversion\":\"" << aRecord.second.itsBaseVersion << "\"}";
  }
  aText << "],\n\"conflicts\":[";
  zqtc::set<zqtc::string> aRelativeConflicts;
  for (const zqtc::string& aConflict : itsConflicts) {
    zqtc::string aRelative;
    sys::absoluteToRelativeFileName(aConflict, itsWorkSpaceDirectory, aRelative);
    aRelativeConflicts.insert(aRelative);
  }
  writeStringList(aText, aRelativeConflicts);
  aText << "]";
  writeFileEnd(aText, itsUnknownMembers, itsFileName);
  itsModified = false;
}

zqtc::string WorkSpaceStatusFile::getSha1Value(const zqtc::string& theFile) const {
  const FileStatuses::const_iterator it = itsFileNames.find(theFile);
  if (it == itsFileNames.end()) {
    KELP_FAIL("it != itsFileNames.end()", "Could not find hash status information for file: \""
                                              << theFile << "\" in workspace file.");
  }
  return zqtc::string(it->second.itsSha1Value.data(), it->second.itsSha1Value.size());
}

zqtc::string WorkSpaceStatusFile::getTimeStamp(const zqtc::string& theFile) const {
  const FileStatuses::const_iterator it = itsFileNames.find(theFile);
  if (it == itsFileNames.end()) {
    KELP_FAIL("it != itsFileNames.end()",
              "Could not find time stamp status information for file: \""
                  << theFile << "\" in workspace file.");
  }
  return zqtc::string(it->second.itsTimeStamp.data(), it->second.itsTimeStamp.size());
}

std::int32_t WorkSpaceStatusFile::getBaseVersion(const zqtc::string& theFile) const {
  const FileStatuses::const_iterator it = itsFileNames.find(theFile);
  return it == itsFileNames.end() ? 0 : it->second.itsBaseVersion;
}

void WorkSpaceStatusFile::setFileStatus(const zqtc::string& theFile,
                                        const zqtc::string& theSha1Value,
                                        const zqtc::string& theTimeStamp,
                                        std::int32_t theBaseVersion) {
  itsFileNames.erase(theFile);
  itsFileNames.insert(FileStatuses::value_type(
      theFile, FileStatus{RecordText(theSha1Value), RecordText(theTimeStamp), theBaseVersion}));
  itsModified = true;
}

void WorkSpaceStatusFile::setBaseVersion(const zqtc::string& theFile, std::int32_t theBaseVersion) {
  const FileStatuses::iterator it = itsFileNames.find(theFile);
  if (it == itsFileNames.end()) {
    setFileStatus(theFile, dummyChangeHash(), zqtc::string(), theBaseVersion);
    return;
  }
  it->second.itsBaseVersion = theBaseVersion;
  itsModified = true;
}

void WorkSpaceStatusFile::markChanged(const zqtc::string& theFile) {
  markChanged(theFile, getBaseVersion(theFile));
}

void WorkSpaceStatusFile::markChanged(const zqtc::string& theFile, std::int32_t theBaseVersion) {
  setFileStatus(theFile, dummyChangeHash(), zqtc::string(), theBaseVersion);
}

void WorkSpaceStatusFile::removeFileStatus(const zqtc::string& theFile) {
  itsFileNames.erase(theFile);
  itsModified = true;
}

void WorkSpaceStatusFile::addConflict(const zqtc::string& theFile) {
  itsConflicts.insert(theFile);
  itsModified = true;
}

void WorkSpaceStatusFile::removeConflict(const zqtc::string& theFile) {
  itsConflicts.erase(theFile);
  itsModified = true;
}

void WorkSpaceStatusFile::getFileStatuses(FileStatuses& theStatuses) const {
  for (const auto& aRecord : itsFileNames) theStatuses.insert(aRecord);
}

void WorkSpaceStatusFile::getFileNames(zqtc::set<zqtc::string>& theNames) const {
  // The records come in order: each goes in at the end without a search.
  for (const auto& aRecord : itsFileNames) theNames.insert(theNames.end(), aRecord.first);
}

}  // namespace RepositoryAccess
