// The responses that read nothing beyond the error members, each named for
// its class and belonging to the request of the same stem.
#pragma once

#include "kelp/repository/repository_response.h"

namespace RepositoryAccess {

#define KELP_PLAIN_RESPONSE(Class)                      \
  class Class : public RepositoryResponse {             \
   public:                                              \
    explicit Class(const RepositoryMessage& theMessage) \
        : RepositoryResponse(theMessage, #Class) {}     \
  };
KELP_PLAIN_RESPONSE(AddContributorResponse)
KELP_PLAIN_RESPONSE(CreateDeliveryUnitResponse)
KELP_PLAIN_RESPONSE(CreatePackageResponse)
KELP_PLAIN_RESPONSE(DeleteChangeResponse)
KELP_PLAIN_RESPONSE(DeleteDeliveryUnitResponse)
KELP_PLAIN_RESPONSE(DeleteInactiveWorkSpaceResponse)
KELP_PLAIN_RESPONSE(DeletePackageResponse)
KELP_PLAIN_RESPONSE(EditChangeDescriptionResponse)
KELP_PLAIN_RESPONSE(EditContributorCommentResponse)
KELP_PLAIN_RESPONSE(ExportLanguagesResponse)
KELP_PLAIN_RESPONSE(MergeChangesResponse)
KELP_PLAIN_RESPONSE(MoveChangeEntriesResponse)
KELP_PLAIN_RESPONSE(PullInactiveObjectsResponse)
KELP_PLAIN_RESPONSE(ReleaseChangeResponse)
KELP_PLAIN_RESPONSE(RemoveContributorResponse)
KELP_PLAIN_RESPONSE(RevertObjectsResponse)
KELP_PLAIN_RESPONSE(ToggleChangeTrackingResponse)
KELP_PLAIN_RESPONSE(UpdateDeliveryUnitResponse)
KELP_PLAIN_RESPONSE(UpdatePackageResponse)
KELP_PLAIN_RESPONSE(ValidateContributionResponse)
#undef KELP_PLAIN_RESPONSE

}  // namespace RepositoryAccess
