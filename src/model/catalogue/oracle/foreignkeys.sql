-- Foreign keys: first the keys themselves (those of the table and those of
-- other tables that refer to it), then the columns of the named
-- constraints of this table in key order: the table's own foreign keys, or
-- the keys of this table that others refer to. A referenced key is the
-- constraint of the referenced owner with that name, and constraints are
-- joined to their columns by owner and name.
-- @param text:owner   the table's owner
-- @param text:name    the table
-- @param texts:names  the constraint names (columns only)
-- @statement keys
SELECT DISTINCT CON.CONSTRAINT_NAME AS FKNAME,CON.R_OWNER AS PTUID,PT.TABLE_NAME AS PTNAME,CON.OWNER AS FTUID,CON.TABLE_NAME AS FTNAME,CON.R_CONSTRAINT_NAME AS PKNAME FROM SYS.ALL_CONSTRAINTS CON,SYS.ALL_CONSTRAINTS PT,SYS.ALL_CONS_COLUMNS COL WHERE CON.OWNER = COL.OWNER AND CON.CONSTRAINT_NAME = COL.CONSTRAINT_NAME AND CON.R_OWNER = PT.OWNER AND CON.R_CONSTRAINT_NAME = PT.CONSTRAINT_NAME AND CON.CONSTRAINT_TYPE = 'R' AND (CON.R_OWNER = {{text:owner}} AND PT.TABLE_NAME = {{text:name}} OR CON.OWNER = {{text:owner}} AND CON.TABLE_NAME = {{text:name}}) ORDER BY 1,2,3,4,5
-- @statement columns
SELECT DISTINCT CC.CONSTRAINT_NAME,CC.COLUMN_NAME,TC.DATA_TYPE,CC.POSITION FROM SYS.ALL_TAB_COLUMNS TC,SYS.ALL_CONS_COLUMNS CC WHERE CC.OWNER = {{text:owner}} AND CC.TABLE_NAME = {{text:name}} AND CC.CONSTRAINT_NAME IN({{texts:names}}) AND TC.OWNER = CC.OWNER AND TC.TABLE_NAME = CC.TABLE_NAME AND TC.COLUMN_NAME = CC.COLUMN_NAME ORDER BY 1,4
