// The requests of change tracking: changes, their contributors, their
// entries, and the switch of the tracking itself.
#pragma once

#include "kelp/repository/repository_request.h"

namespace RepositoryAccess {

// The requests that name a change and one of its contributors.
class ChangeContributorRequest : public RepositoryWriteRequest {
 protected:
  ChangeContributorRequest(const zqtc::string& theChangeId, const zqtc::string& theContributor)
      : itsChangeId(theChangeId), itsContributor(theContributor) {}
  void writeWith(zqtc::ostream& theStream, const char* theAction) const;

 private:
  zqtc::string itsChangeId;
  zqtc::string itsContributor;
};

class AddContributorRequest : public ChangeContributorRequest {
 public:
  AddContributorRequest(const zqtc::string& theChangeId, const zqtc::string& theContributor)
      : ChangeContributorRequest(theChangeId, theContributor) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class RemoveContributorRequest : public ChangeContributorRequest {
 public:
  RemoveContributorRequest(const zqtc::string& theChangeId, const zqtc::string& theContributor)
      : ChangeContributorRequest(theChangeId, theContributor) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class CreateChangeRequest : public RepositoryWriteRequest {
 public:
  explicit CreateChangeRequest(const zqtc::string& theDescription)
      : itsDescription(theDescription) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsDescription;
};

// The requests that name one change.
class ChangeIdRequest : public RepositoryWriteRequest {
 protected:
  explicit ChangeIdRequest(const zqtc::string& theChangeId) : itsChangeId(theChangeId) {}
  void writeWith(zqtc::ostream& theStream, const char* theAction) const;

 private:
  zqtc::string itsChangeId;
};

class DeleteChangeRequest : public ChangeIdRequest {
 public:
  explicit DeleteChangeRequest(const zqtc::string& theChangeId) : ChangeIdRequest(theChangeId) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class ReleaseChangeRequest : public ChangeIdRequest {
 public:
  explicit ReleaseChangeRequest(const zqtc::string& theChangeId) : ChangeIdRequest(theChangeId) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class EditChangeDescriptionRequest : public RepositoryWriteRequest {
 public:
  EditChangeDescriptionRequest(const zqtc::string& theChangeId, const zqtc::string& theDescription)
      : itsChangeId(theChangeId), itsDescription(theDescription) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsChangeId;
  zqtc::string itsDescription;
};

class EditContributorCommentRequest : public RepositoryWriteRequest {
 public:
  EditContributorCommentRequest(const zqtc::string& theChangeId, const zqtc::string& theContributor,
                                const zqtc::string& theComment)
      : itsChangeId(theChangeId), itsContributor(theContributor), itsComment(theComment) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsChangeId;
  zqtc::string itsContributor;
  zqtc::string itsComment;
};

// The filter of a change search; empty fields select nothing.
struct ChangeFilter {
  zqtc::string itsChangeId;
  zqtc::string itsSrcSystem;
  zqtc::string itsChangeNumber;
  zqtc::string itsChangeStatus;
  zqtc::string itsContributor;
  zqtc::string itsContributionStatus;
  zqtc::string itsCreatedBy;
  zqtc::string itsReleasedFrom;
  zqtc::string itsReleasedTo;
};

class FindChangesRequest : public RepositoryReadRequest {
 public:
  explicit FindChangesRequest(const ChangeFilter& theFilter) : itsFilter(theFilter) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  ChangeFilter itsFilter;
};

class GetAffectedChangesRequest : public RepositoryReadRequest {
 public:
  explicit GetAffectedChangesRequest(const zqtc::vector<objects::ObjectId>& theObjects)
      : itsObjects(theObjects) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::vector<objects::ObjectId> itsObjects;
};

class GetChangeTrackingStatusRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class MergeChangesRequest : public RepositoryWriteRequest {
 public:
  MergeChangesRequest(const zqtc::string& theSource, const zqtc::string& theTarget)
      : itsSource(theSource), itsTarget(theTarget) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsSource;
  zqtc::string itsTarget;
};

class MoveChangeEntriesRequest : public RepositoryWriteRequest {
 public:
  MoveChangeEntriesRequest(const zqtc::string& theSource, const zqtc::string& theTarget,
                           const zqtc::vector<objects::ObjectId>& theObjects)
      : itsSource(theSource), itsTarget(theTarget), itsObjects(theObjects) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsSource;
  zqtc::string itsTarget;
  zqtc::vector<objects::ObjectId> itsObjects;
};

class ReadChangesRequest : public RepositoryReadRequest {
 public:
  explicit ReadChangesRequest(const zqtc::vector<zqtc::string>& theChangeIds)
      : itsChangeIds(theChangeIds) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::vector<zqtc::string> itsChangeIds;
};

class ToggleChangeTrackingRequest : public RepositoryWriteRequest {
 public:
  ToggleChangeTrackingRequest(const zqtc::string& theStatus, bool theIgnoreOpenChanges)
      : itsStatus(theStatus), itsIgnoreOpenChanges(theIgnoreOpenChanges) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsStatus;
  bool itsIgnoreOpenChanges;
};

class ValidateContributionRequest : public RepositoryReadRequest {
 public:
  ValidateContributionRequest(const zqtc::string& theChangeId, const zqtc::string& theUser,
                              const zqtc::string& theComment)
      : itsChangeId(theChangeId), itsUser(theUser), itsComment(theComment) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsChangeId;
  zqtc::string itsUser;
  zqtc::string itsComment;
};

}  // namespace RepositoryAccess
