-- Creating and removing objects. The database statements are sent in
-- information_schema, which every login may use and which is never dropped;
-- the others in the database of the object (the request names it). The
-- reads find a new or saved object in the catalogue, in the same request
-- as the script that made it.
-- @param id:db         the database
-- @param text:schema   the database, as a value
-- @param text:name     the object's name
-- @param text:table    the trigger's table
-- @param text:trig     the trigger's name

-- @statement create_database
CREATE DATABASE {{id:db}}
-- @statement drop_database
DROP DATABASE {{id:db}}

-- @statement new_table
select table_schema,table_name from information_schema.tables where table_schema = {{text:schema}} and table_name = {{text:name}} and table_type = 'BASE TABLE'
-- @statement new_view
select table_schema,table_name from information_schema.tables where table_schema = {{text:schema}} and table_name = {{text:name}} and table_type = 'VIEW'
-- @statement new_procedure
select routine_schema,routine_name from information_schema.routines where routine_schema = {{text:schema}} and routine_name = {{text:name}} and routine_type = 'PROCEDURE'

-- @statement new_trigger
select trigger_name,event_manipulation from information_schema.triggers where trigger_schema = {{text:schema}} and event_object_table = {{text:table}} and trigger_name = {{text:trig}}
