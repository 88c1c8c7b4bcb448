// The requests of repository packages.
#pragma once

#include "kelp/repository/repository_records.h"
#include "kelp/repository/repository_request.h"

namespace RepositoryAccess {

// Sends every attribute but source system, transportable and content, and
// whether the new package inherits its parent's.
class CreatePackageRequest : public RepositoryWriteRequest {
 public:
  CreatePackageRequest(const Package& thePackage, bool theInherit)
      : itsPackage(thePackage), itsInherit(theInherit) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Package itsPackage;
  bool itsInherit;
};

class DeletePackageRequest : public RepositoryWriteRequest {
 public:
  DeletePackageRequest(const zqtc::string& thePackage, const zqtc::string& theIgnoreInactiveObjects,
                       const zqtc::string& theRecursively)
      : itsPackage(thePackage),
        itsIgnoreInactiveObjects(theIgnoreInactiveObjects),
        itsRecursively(theRecursively) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsPackage;
  zqtc::string itsIgnoreInactiveObjects;
  zqtc::string itsRecursively;
};

class ExistsPackageRequest : public RepositoryReadRequest {
 public:
  explicit ExistsPackageRequest(const zqtc::string& thePackage) : itsPackage(thePackage) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsPackage;
};

// The packages whose attributes match the non-empty ones given (every
// attribute is sent, empty ones as empty texts).
class ListPackagesRequest : public RepositoryReadRequest {
 public:
  explicit ListPackagesRequest(const Package& thePattern) : itsPattern(thePattern) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Package itsPattern;
};

class ListRootPackagesRequest : public RepositoryReadRequest {
 public:
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;
};

class ReadPackageRequest : public RepositoryReadRequest {
 public:
  explicit ReadPackageRequest(const zqtc::string& thePackage) : itsPackage(thePackage) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  zqtc::string itsPackage;
};

class UpdatePackageRequest : public RepositoryWriteRequest {
 public:
  explicit UpdatePackageRequest(const Package& thePackage) : itsPackage(thePackage) {}
  void write(zqtc::ostream& theStream) const override;
  const zqtc::string& getName() const override;

 private:
  Package itsPackage;
};

}  // namespace RepositoryAccess
