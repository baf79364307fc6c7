-- The columns of a table or view, in their order.
-- @param text:owner  the owner
-- @param text:name   the table or view
SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH,DATA_PRECISION,DATA_SCALE,NULLABLE,DATA_DEFAULT,COLUMN_ID FROM SYS.ALL_TAB_COLUMNS WHERE OWNER = {{text:owner}} AND TABLE_NAME = {{text:name}} ORDER BY COLUMN_ID
