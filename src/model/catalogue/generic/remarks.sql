-- The remarks store: kvddbinf holds one row per database (dbstype, name),
-- kvdtabinf one per table, view or procedure (dbid, tabtype, dbuser, name),
-- kvdcolinf one per column or parameter (tabid, name). The tables live in
-- the browsed database itself, so every statement is sent with the record's
-- own database. These are the statements of every system that keeps the
-- tables without an owner in front of their names (Informix, Sybase,
-- Access, MySQL, DB2 and the data-access drivers); SQL Server and Oracle
-- have files of their own.
--
-- @param int:dbstype the connection's database system (xpDBSType)
-- @param text:name a database, object or column name
-- @param int:id the row to change
-- @param text:remark the remark as stored ("<" as "&lt;", ">" as "&gt;", empty as "-")
-- @param int:dbid the kvddbinf id of the database
-- @param int:tabtype 1 table, 2 view, 3 stored procedure
-- @param text:dbuser the object's owner
-- @param int:tabid the kvdtabinf id of the object

-- @statement dbs
select * from kvddbinf where dbstype = {{int:dbstype}} order by name
-- @statement db
select * from kvddbinf where dbstype = {{int:dbstype}} and name = {{text:name}}
-- @statement db_update
update kvddbinf set remark = {{text:remark}} where id = {{int:id}}
-- @statement db_insert
insert into kvddbinf(dbstype,name,remark)values({{int:dbstype}},{{text:name}},{{text:remark}})
-- @statement db_id
select id from kvddbinf where dbstype = {{int:dbstype}} and name = {{text:name}}

-- @statement tabs
select * from kvdtabinf where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} order by dbuser,name
-- @statement tab
select * from kvdtabinf where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} and dbuser = {{text:dbuser}} and name = {{text:name}}
-- @statement tab_update
update kvdtabinf set remark = {{text:remark}} where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} and dbuser = {{text:dbuser}} and name = {{text:name}}
-- @statement tab_insert
insert into kvdtabinf(dbid,tabtype,dbuser,name,remark)values({{int:dbid}},{{int:tabtype}},{{text:dbuser}},{{text:name}},{{text:remark}})
-- @statement tab_id
select id from kvdtabinf where dbid = {{int:dbid}} and tabtype = {{int:tabtype}} and dbuser = {{text:dbuser}} and name = {{text:name}}

-- @statement cols
select * from kvdcolinf where tabid = {{int:tabid}} order by name
-- @statement col
select * from kvdcolinf where tabid = {{int:tabid}} and name = {{text:name}}
-- @statement col_update
update kvdcolinf set remark = {{text:remark}} where tabid = {{int:tabid}} and name = {{text:name}}
-- @statement col_insert
insert into kvdcolinf(tabid,name,remark)values({{int:tabid}},{{text:name}},{{text:remark}})
-- @statement col_id
select id from kvdcolinf where tabid = {{int:tabid}} and name = {{text:name}}

-- Export of one database's remarks to a remarks file.
-- @statement export_db
select id,dbstype,name,remark from kvddbinf where dbstype = {{int:dbstype}} and name = {{text:name}}
-- @statement export_tabs
select tabtype, dbuser, name, remark from kvdtabinf where dbid = {{int:dbid}} order by tabtype,dbuser,name
-- @statement export_cols
select tab.tabtype,tab.dbuser,tab.name as tabname,col.name as colname,col.remark from kvdtabinf as tab,kvdcolinf as col where dbid = {{int:dbid}} and tab.id = col.tabid order by 1,2,3,4

-- Import: batch inserts (the head, then one row per tuple) and the ids of
-- the objects just inserted.
-- @statement import_tab_head
insert into kvdtabinf(dbid,tabtype,dbuser,name,remark) values
-- @statement import_tab_row
({{int:dbid}},{{int:tabtype}},{{text:dbuser}},{{text:name}},{{text:remark}})
-- @statement import_map
select id,tabtype,dbuser,name from kvdtabinf where dbid = {{int:dbid}} order by tabtype,dbuser,name
-- @statement import_col_head
insert into kvdcolinf(tabid,name,remark) values
-- @statement import_col_row
({{int:tabid}},{{text:name}},{{text:remark}})
