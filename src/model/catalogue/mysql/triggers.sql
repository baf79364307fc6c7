-- The triggers of a table: event, timing, body, definer and creation time.
-- @param text:db     the database
-- @param text:table  the table
select TRIGGER_NAME,EVENT_MANIPULATION,ACTION_TIMING,ACTION_ORIENTATION,ACTION_STATEMENT,DEFINER,CREATED from information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA = {{text:db}} and EVENT_OBJECT_TABLE = {{text:table}} order by TRIGGER_NAME
