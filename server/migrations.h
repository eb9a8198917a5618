#pragma once

namespace plodwise::server {

class Database;

// Brings the schema up to the newest version. Each version is applied once, in its own
// transaction, and recorded in schema_migrations. Throws DbError.
void migrate(Database& db);
// Brings it up to `version` only, as an older server left it (for tests of the later steps).
void migrateTo(Database& db, int version);

// The newest schema version this build knows.
int latestSchemaVersion();

} // namespace plodwise::server
