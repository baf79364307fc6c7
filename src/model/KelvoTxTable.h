// The transaction codes that the browser windows and the coordinator speak:
// every code with its request and response title forms, their fields, types,
// remarks and defaults. Every process builds its table from this one
// definition, so all of them write byte-identical messages.
#pragma once

#include <string>
#include <vector>

#include "TxItem.h"

// Adds every transaction code, in the fixed order, to table. A code already
// present raises the collection's duplicate-key error.
void BuildKelvoTxItems(TxItems& table);

// The process-wide table, built on first use and kept for the process's life.
TxItems& KelvoTxItems();

// The connection-definition fields in their fixed order (the elements of a
// connection in the connection file and the properties of a connection).
const std::vector<std::string>& KelvoConnDefFieldNames();
