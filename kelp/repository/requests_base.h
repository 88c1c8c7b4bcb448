// The requests of the repository's own facts (content vendor, schema
// version, export versions) and of inactive workspaces.
#pragma once

#include "kelp/repository/repository_request.h"

namespace RepositoryAccess {

class GetContentVendorRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class GetDBSchemaVersionRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class GetSupportedExportVersionsRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class ListInactiveWorkSpacesRequest : public RepositoryReadRequest {
 public:
  // theUser empty: every user's.
  ListInactiveWorkSpacesRequest(const Session& theSession, const zqtc::string& theUser)
      : itsSession(theSession), itsUser(theUser) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::string itsUser;
};

class DeleteInactiveWorkSpaceRequest : public RepositoryWriteRequest {
 public:
  DeleteInactiveWorkSpaceRequest(const Session& theSession, const zqtc::string& theUser,
                                 const zqtc::string& theWorkSpace)
      : itsSession(theSession), itsUser(theUser), itsWorkSpace(theWorkSpace) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Session itsSession;
  zqtc::string itsUser;
  zqtc::string itsWorkSpace;
};

}  // namespace RepositoryAccess
