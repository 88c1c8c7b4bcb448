// The variants of the list command beside its package listings, each run
// by the command's frame (action_list.cpp) after it opened the workspace
// without its lock and connected; each writes its lines as listing output
// (listing_output.h) and reads its values from the parameter store.
#pragma once

namespace list_variants {

// Active objects matching the package, object and suffix patterns.
void activeObjects();
// The inactive objects of one repository workspace of a user.
void inactiveObjects();
// The activated versions of the objects of workspace files.
void history();
// The entries of changes, as workspace file names.
void changeEntries();
// The IDs of the changes that match the filters.
void changes();
// The delivery units, grouped by vendor.
void deliveryUnits();
// The inactive workspaces, grouped by user.
void inactiveWorkSpaces();

}  // namespace list_variants
