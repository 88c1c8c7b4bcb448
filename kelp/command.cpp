#include "kelp/command.h"

RepositoryAccess::Command::~Command() = default;
