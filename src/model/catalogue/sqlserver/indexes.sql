-- The keys and indexes of a table with their columns, one row per column
-- in key order. A primary key or unique constraint is the constraint
-- object of the same name on the same table (a constraint of another
-- table with that name says nothing about this index). The defaults
-- (objects of type D) and the statistics the server makes by itself
-- (names ending in "_" and the table's id in hexadecimal) are left out.
-- @param id:db     the database
-- @param int:id    the table's id
-- @param text:stats  "%_" followed by the table's id in upper-case hexadecimal
select sysindexes.name as idxname,syscolumns.name as colname,sysindexkeys.keyno,sysindexes.indid,sysindexes.status,sysobjects.xtype from {{id:db}}.dbo.sysindexes as sysindexes inner join {{id:db}}.dbo.sysindexkeys as sysindexkeys on sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid inner join {{id:db}}.dbo.syscolumns as syscolumns on syscolumns.id = sysindexkeys.id and syscolumns.colid = sysindexkeys.colid left outer join {{id:db}}.dbo.sysobjects as sysobjects on sysobjects.name = sysindexes.name and sysobjects.parent_obj = sysindexes.id and sysobjects.xtype in('PK','UQ') where sysindexes.id = {{int:id}} and sysindexes.name not in(select name from {{id:db}}.dbo.sysobjects where xtype in('D') and parent_obj = {{int:id}}) and sysindexes.name not like {{text:stats}} order by 4,1,3
