-- The foreign keys of a table and those of other tables that refer to it,
-- one row per column pair: the referencing column (fc, the n.fkey-th column
-- of the referencing table) and the referenced column (pc, the n.rkey-th
-- column of the referenced table), in key order. The rows of one foreign
-- key come together (ordered by its table and name), so that the reader
-- can group them. Every catalogue table is read in the named database.
-- @param id:db   the database
-- @param int:id  the table's id
select fk.name as fkname,pu.name as ptuid,pt.name as ptname,fu.name as ftuid,ft.name as ftname,pk.name as pkname,fc.name as fcname,pc.name as pcname,pc.xtype as pcxtype,fc.xtype as fcxtype from {{id:db}}.dbo.sysreferences as m,{{id:db}}.dbo.sysindexes as pk,{{id:db}}.dbo.sysobjects as ft,{{id:db}}.dbo.sysobjects as fk,{{id:db}}.dbo.sysobjects as pt,{{id:db}}.dbo.sysforeignkeys as n,{{id:db}}.dbo.syscolumns as fc,{{id:db}}.dbo.sysusers as pu,{{id:db}}.dbo.sysusers as fu,{{id:db}}.dbo.syscolumns as pc where m.rkeyid = pk.id and m.rkeyindid = pk.indid and ft.id = m.fkeyid and ft.xtype = 'U' and fk.id = m.constid and fk.xtype = 'F' and pt.id = m.rkeyid and pt.xtype = 'U' and m.fkeyid = n.fkeyid and m.constid = n.constid and fc.id = n.fkeyid and fc.colid = n.fkey and pt.uid = pu.uid and ft.uid = fu.uid and pc.id = n.rkeyid and pc.colid = n.rkey and (pt.id = {{int:id}} or ft.id = {{int:id}}) order by fu.name,ft.name,fk.name,n.keyno
