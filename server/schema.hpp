// The versioned schema: the migrations that bring an empty or older database up to the version this
// server speaks. The same logical schema on SQLite and PostgreSQL; only column types differ.
#pragma once

#include <cstdint>

#include "server/database.hpp"

namespace velmora::server {

// The newest schema version this build knows.
std::int64_t schema_version();

// Applies every missing migration in order, each in its own transaction, and returns the version the
// database is at. Several servers starting at once against one PostgreSQL wait for each other.
// A database newer than this build is refused (StorageError), never written.
// up_to stops at an older version (a load tool seeding a database for an older server).
std::int64_t migrate(Database& db, std::int64_t now, std::int64_t up_to = schema_version());

}  // namespace velmora::server
