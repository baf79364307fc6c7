-- The reads that find a new table, view or procedure in the catalogue, in
-- the same request as the script that made it. Oracle keeps unquoted owner
-- names in capitals.
-- @param text:user  the owner, in capitals
-- @param text:name  the object's name

-- @statement new_table
SELECT OWNER,TABLE_NAME FROM SYS.ALL_TABLES WHERE OWNER = {{text:user}} AND TABLE_NAME = {{text:name}}
-- @statement new_view
SELECT OWNER,VIEW_NAME FROM SYS.ALL_VIEWS WHERE OWNER = {{text:user}} AND VIEW_NAME = {{text:name}}
-- @statement new_procedure
SELECT DISTINCT OWNER,PROCEDURE_NAME FROM SYS.ALL_PROCEDURES WHERE OWNER = {{text:user}} AND PROCEDURE_NAME = {{text:name}}
