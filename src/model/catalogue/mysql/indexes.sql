-- The keys and indexes of a table, one row per column in key order.
-- @param id:db     the database
-- @param id:table  the table
show index from {{id:db}}.{{id:table}}
