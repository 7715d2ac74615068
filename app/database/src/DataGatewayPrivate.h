#pragma once

#include <memory>

#include "SqlCipher.h"
#include "database/DataGateway.h"

struct DataGateway::Private {
    // Closed when the last owner lets go; openConnection replaces it.
    std::shared_ptr<sqlite3> connection;
};
