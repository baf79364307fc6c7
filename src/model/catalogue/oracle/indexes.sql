-- The primary and unique keys of a table, then its other indexes, one row
-- per column, ordered by name and position. Names are only unique per
-- owner, so every join carries the owner: an index joins its columns by
-- owner and name, and an index is left out only when it backs a primary or
-- unique key of this same table (a constraint of that name elsewhere does
-- not hide it).
-- @param text:owner  the table's owner
-- @param text:name   the table
SELECT CON.CONSTRAINT_NAME AS INDEX_NAME,CON.CONSTRAINT_TYPE,CON.OWNER,CON.TABLE_NAME,'UNIQUE' AS UNIQUENESS,COL.COLUMN_NAME,COL.POSITION FROM SYS.ALL_CONS_COLUMNS COL,SYS.ALL_CONSTRAINTS CON WHERE COL.OWNER = CON.OWNER AND COL.TABLE_NAME = CON.TABLE_NAME AND COL.CONSTRAINT_NAME = CON.CONSTRAINT_NAME AND CON.CONSTRAINT_TYPE IN('P','U') AND CON.OWNER = {{text:owner}} AND CON.TABLE_NAME = {{text:name}} UNION SELECT IDX.INDEX_NAME,'I' AS CONSTRAINT_TYPE,IDX.TABLE_OWNER,IDX.TABLE_NAME,IDX.UNIQUENESS,COL.COLUMN_NAME,COL.COLUMN_POSITION FROM SYS.ALL_INDEXES IDX,SYS.ALL_IND_COLUMNS COL WHERE IDX.OWNER = COL.INDEX_OWNER AND IDX.INDEX_NAME = COL.INDEX_NAME AND NOT EXISTS(SELECT 1 FROM SYS.ALL_CONSTRAINTS KC WHERE KC.OWNER = IDX.TABLE_OWNER AND KC.TABLE_NAME = IDX.TABLE_NAME AND KC.CONSTRAINT_NAME = IDX.INDEX_NAME AND KC.CONSTRAINT_TYPE IN('P','U')) AND IDX.TABLE_OWNER = {{text:owner}} AND IDX.TABLE_NAME = {{text:name}} ORDER BY 1,7
