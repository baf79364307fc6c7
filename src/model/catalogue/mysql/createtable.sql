-- The server's own CREATE TABLE text of a table: the create form writes
-- the table as the server would make it again (defaults, AUTO_INCREMENT,
-- generated columns, character sets, keys and table options exactly).
-- @param id:db     the database
-- @param id:table  the table
show create table {{id:db}}.{{id:table}}
