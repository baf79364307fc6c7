-- The remarks store of SQL Server: the three tables under their owner (the
-- connection's RemDBUser, "dbo" when it names none), so that every user of
-- the database reads and writes the same tables. See generic/remarks.sql
-- for what the tables hold.
--
-- @param id:owner the owner of the remarks tables
-- @param int:dbstype the connection's database system (xpDBSType)
-- @param text:name a database, object or column name
-- @param int:id the row to change
-- @param text:remark the remark as stored ("<" as "&lt;", ">" as "&gt;", empty as "-")
-- @param int:dbid the kvddbinf id of the database
-- @param int:tabtype 1 table, 2 view, 3 stored procedure
-- @param text:dbuser the object's owner
-- @param int:tabid the kvdtabinf id of the object

-- @statement dbs
select * from {{id:owner}}.kvddbinf where dbstype = {{int:dbstype}} order by name
-- @statement db
select * from {{id:owner}}.kvddbinf where dbstype = {{int:dbstype}} and name = {{text:name}}
-- @statement db_update
update {{id:owner}}.kvddbinf set remark = {{text:remark}} where id = {{int:id}}
-- @statement db_insert
insert into {{id:owner}}.kvddbinf(dbstype,name,remark)values({{int:dbstype}},{{text:name}},{{text:remark}})
-- @statement db_id
select id from {{id:owner}}.kvddbinf where dbstype = {{int:dbstype}} and name = {{text:name}}

-- @statement tabs
select * from {{id:owner}}.kvdtabinf where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} order by dbuser,name
-- @statement tab
select * from {{id:owner}}.kvdtabinf where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} and dbuser = {{text:dbuser}} and name = {{text:name}}
-- @statement tab_update
update {{id:owner}}.kvdtabinf set remark = {{text:remark}} where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} and dbuser = {{text:dbuser}} and name = {{text:name}}
-- @statement tab_insert
insert into {{id:owner}}.kvdtabinf(dbid,tabtype,dbuser,name,remark)values({{int:dbid}},{{int:tabtype}},{{text:dbuser}},{{text:name}},{{text:remark}})
-- @statement tab_id
select id from {{id:owner}}.kvdtabinf where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} and dbuser = {{text:dbuser}} and name = {{text:name}}

-- @statement cols
select * from {{id:owner}}.kvdcolinf where tabid = {{int:tabid}} order by name
-- @statement col
select * from {{id:owner}}.kvdcolinf where tabid = {{int:tabid}} and name = {{text:name}}
-- @statement col_update
update {{id:owner}}.kvdcolinf set remark = {{text:remark}} where tabid = {{int:tabid}} and name = {{text:name}}
-- @statement col_insert
insert into {{id:owner}}.kvdcolinf(tabid,name,remark)values({{int:tabid}},{{text:name}},{{text:remark}})
-- @statement col_id
select id from {{id:owner}}.kvdcolinf where tabid = {{int:tabid}} and name = {{text:name}}

-- Export of one database's remarks to a remarks file.
-- @statement export_db
select id,dbstype,name,remark from {{id:owner}}.kvddbinf where dbstype = {{int:dbstype}} and name = {{text:name}}
-- @statement export_tabs
select tabtype, dbuser, name, remark from {{id:owner}}.kvdtabinf where dbid = {{int:dbid}} order by tabtype,dbuser,name
-- @statement export_cols
select tab.tabtype,tab.dbuser,tab.name as tabname,col.name as colname,col.remark from {{id:owner}}.kvdtabinf as tab,{{id:owner}}.kvdcolinf as col where dbid = {{int:dbid}} and tab.id = col.tabid order by 1,2,3,4

-- Import: batch inserts (the head, then one row per tuple) and the ids of
-- the objects just inserted.
-- @statement import_tab_head
insert into {{id:owner}}.kvdtabinf(dbid,tabtype,dbuser,name,remark) values
-- @statement import_tab_row
({{int:dbid}},{{int:tabtype}},{{text:dbuser}},{{text:name}},{{text:remark}})
-- @statement import_map
select id,tabtype,dbuser,name from {{id:owner}}.kvdtabinf where dbid = {{int:dbid}} order by tabtype,dbuser,name
-- @statement import_col_head
insert into {{id:owner}}.kvdcolinf(tabid,name,remark) values
-- @statement import_col_row
({{int:tabid}},{{text:name}},{{text:remark}})
