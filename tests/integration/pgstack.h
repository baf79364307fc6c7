// The PostgreSQL server of the private stack (kelvo_stack.sh --pg) and its
// gateways: the URL of this run's web front, statement requests, psql as
// the stack's login (its CSV form is what the gateway answers are held
// against) and answers taken apart.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stack.h"

namespace kelvo_it {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The PostgreSQL gateway of this run's front (php -S, nginx + php-fpm or
// Tomcat), and of a named one ("php", "fpm", "jsp").
std::string PgUrl();
std::string PgUrlOf(const std::string& front);
// The "Conn" the client sends for the stack's connection text on that front.
std::string PgWireConn(bool jsp);

// The fields of a statement request ("Opt" E, V, I or S) on database db of
// the stack's PostgreSQL, as the client sends them to a gateway of the
// given kind (jsp: the JSP one).
Fields PgFields(const std::string& opt, const std::string& db, const std::string& sql, bool jsp);
Fields PgFields(const std::string& opt, const std::string& db, const std::string& sql);

// psql as the stack's login kelvo on database db (psql -X --csv, stopping
// at the first error); extra arguments before the statement.
RunResult Psql(const std::string& db, const std::string& sql, const std::vector<std::string>& extra = {});
// The same as the superuser postgres.
RunResult PsqlRoot(const std::string& db, const std::string& sql);

// A fresh database owned by kelvo (dropped first), its name per front.
std::string PgFreshDatabase(const std::string& name);

// CSV as psql (above) writes it: rows of cells, NULL as no value.
std::vector<std::vector<Cell>> CsvRows(const std::string& csv);

// A bytea cell as the gateway writes it, from psql's CSV cell ("\x…"): "0x"
// and upper-case digits. Every other kind of value is as psql prints it.
Cell ByteaGatewayForm(const Cell& psqlCell);

}  // namespace kelvo_it
