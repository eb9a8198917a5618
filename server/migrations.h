#pragma once

namespace plodwise::server {

class Database;

// Brings the schema up to the newest version. Each version is applied once, in its own
// transaction, and recorded in schema_migrations. Throws DbError.
void migrate(Database& db);

// The newest schema version this build knows.
int latestSchemaVersion();

} // namespace plodwise::server
