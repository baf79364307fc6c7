-- The columns of a table (or view), in their order. The table is named
-- with its database, both quoted: a name such as `order`, `a b` or one
-- holding a back quote is read like any other.
-- @param id:db     the database
-- @param id:table  the table
show columns from {{id:db}}.{{id:table}}
