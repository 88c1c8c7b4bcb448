// The requests of repository objects: reading, writing, deleting,
// activating, reverting and pulling them, searching and listing them, their
// types and histories.
#pragma once

#include "kelp/repository/repository_request.h"

namespace RepositoryAccess {

class ActivateObjectsRequest : public RepositoryWriteRequest {
 public:
  ActivateObjectsRequest(const Session& theSession,
                         const zqtc::vector<objects::ObjectId>& theObjects,
                         const zqtc::string& theActivationMode, const zqtc::string& theChangeId)
      : itsSession(theSession),
        itsObjects(theObjects),
        itsActivationMode(theActivationMode),
        itsChangeId(theChangeId) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::vector<objects::ObjectId> itsObjects;
  zqtc::string itsActivationMode;
  zqtc::string itsChangeId;
};

// The requests of a session and one object.
class SessionObjectRequest {
 protected:
  SessionObjectRequest(const Session& theSession, const objects::ObjectId& theObject)
      : itsSession(theSession), itsObject(theObject) {}

  Session itsSession;
  objects::ObjectId itsObject;
};

// A request of a session and one object, of the kind Kind.
#define KELP_SESSION_OBJECT_REQUEST(Class, Kind)                         \
  class Class : public Kind, private SessionObjectRequest {              \
   public:                                                               \
    Class(const Session& theSession, const objects::ObjectId& theObject) \
        : SessionObjectRequest(theSession, theObject) {}                 \
    void write(zqtc::ostream& theStream) const override;                 \
    const zqtc::string& getName() const override;                        \
  };
// Sends the object's metadata only when it is of an active version.
KELP_SESSION_OBJECT_REQUEST(DeleteObjectRequest, RepositoryWriteRequest)
KELP_SESSION_OBJECT_REQUEST(ExistsObjectRequest, RepositoryReadRequest)
KELP_SESSION_OBJECT_REQUEST(GetNumberOfLatestVersionRequest, RepositoryReadRequest)
// The object's metadata; in a historical session without its version.
KELP_SESSION_OBJECT_REQUEST(ReadObjectMetadataRequest, RepositoryReadRequest)
// The object's content, with the line ends that "lineEnd" asks for.
KELP_SESSION_OBJECT_REQUEST(ReadObjectRequest, RepositoryReadRequest)
#undef KELP_SESSION_OBJECT_REQUEST

// The objects of a package (or every package) by name, optionally only of
// some types or file suffixes.
struct ObjectSearch {
  zqtc::string itsPackage;  // optional
  zqtc::string itsName;
  zqtc::vector<zqtc::string> itsTypes;
  bool itsBySuffix = false;  // itsTypes are file suffixes
};

class FindObjectsRequest : public RepositoryReadRequest {
 public:
  FindObjectsRequest(const Session& theSession, const ObjectSearch& theSearch)
      : itsSession(theSession), itsSearch(theSearch) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 protected:
  void writeSearch(zqtc::ostream& theStream, const char* theAction) const;

 private:
  Session itsSession;
  ObjectSearch itsSearch;
};

class ListInactiveObjectsRequest : public FindObjectsRequest {
 public:
  using FindObjectsRequest::FindObjectsRequest;
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class ListAllObjectTypesRequest : public RepositoryReadRequest {
 public:
  explicit ListAllObjectTypesRequest(const zqtc::string& theDesignTimeOnly)
      : itsDesignTimeOnly(theDesignTimeOnly) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsDesignTimeOnly;
};

class ListHistoryRequest : public RepositoryReadRequest {
 public:
  explicit ListHistoryRequest(const objects::ObjectId& theObject) : itsObject(theObject) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  objects::ObjectId itsObject;
};

class PullInactiveObjectsRequest : public RepositoryWriteRequest {
 public:
  PullInactiveObjectsRequest(const Session& theSession,
                             const zqtc::vector<objects::ObjectId>& theObjects,
                             const zqtc::string& theUser, const zqtc::string& theWorkSpace)
      : itsSession(theSession),
        itsObjects(theObjects),
        itsUser(theUser),
        itsWorkSpace(theWorkSpace) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::vector<objects::ObjectId> itsObjects;
  zqtc::string itsUser;
  zqtc::string itsWorkSpace;
};

class ReadObjectsRequest : public RepositoryReadRequest {
 public:
  ReadObjectsRequest(const Session& theSession, const zqtc::vector<objects::ObjectId>& theObjects)
      : itsSession(theSession), itsObjects(theObjects) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::vector<objects::ObjectId> itsObjects;
};

class RevertObjectsRequest : public RepositoryWriteRequest {
 public:
  RevertObjectsRequest(const Session& theSession, const zqtc::vector<objects::ObjectId>& theObjects)
      : itsSession(theSession), itsObjects(theObjects) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::vector<objects::ObjectId> itsObjects;
};

// Writes an object with its metadata (a historical one sent as active)
// and its text or binary content, each when given.
class WriteObjectRequest : public RepositoryWriteRequest, private SessionObjectRequest {
 public:
  WriteObjectRequest(const Session& theSession, const objects::ObjectId& theObject,
                     const RCP<zqtc::string>& theText, const RCP<zqtc::string>& theBinary)
      : SessionObjectRequest(theSession, theObject), itsText(theText), itsBinary(theBinary) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
  Attachments getCDATA() const override;
  Attachments getBDATA() const override;

 private:
  RCP<zqtc::string> itsText;    // empty: no text content
  RCP<zqtc::string> itsBinary;  // empty: no binary content
};

}  // namespace RepositoryAccess
