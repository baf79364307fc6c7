-- Which remarks tables exist: the tables of the database the statement is
-- sent to (first column), compared with the remarks table names.

-- @statement tables
show tables
