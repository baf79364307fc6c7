-- The foreign keys of a table and those of other tables that refer to it,
-- one row each with the column positions of both indexes; then the names
-- and types of some columns of one table. Each constraint is joined to
-- the index of its own table (index names are only unique per owner).
-- @param int:id       the table's tabid (keys)
-- @param int:tabid    the table whose columns are read (columns)
-- @param ints:colnos  their positions (columns)
-- @statement keys
select f.constrname as fkname,pt.owner as ptuid,pt.tabname as ptname,ft.owner as ftuid,ft.tabname as ftname,p.constrname as pkname,fi.part1,fi.part2,fi.part3,fi.part4,fi.part5,fi.part6,fi.part7,fi.part8,fi.part9,fi.part10,fi.part11,fi.part12,fi.part13,fi.part14,fi.part15,fi.part16,f.tabid as ftabid,p.tabid as ptabid,pi.part1 as p_part1,pi.part2 as p_part2,pi.part3 as p_part3,pi.part4 as p_part4,pi.part5 as p_part5,pi.part6 as p_part6,pi.part7 as p_part7,pi.part8 as p_part8,pi.part9 as p_part9,pi.part10 as p_part10,pi.part11 as p_part11,pi.part12 as p_part12,pi.part13 as p_part13,pi.part14 as p_part14,pi.part15 as p_part15,pi.part16 as p_part16 from informix.sysconstraints as f,informix.sysconstraints as p,informix.sysreferences as r,informix.sysindexes as fi,informix.sysindexes as pi,informix.systables as pt,informix.systables as ft where r.constrid = f.constrid and r.primary = p.constrid and f.idxname = fi.idxname and fi.tabid = f.tabid and p.idxname = pi.idxname and pi.tabid = p.tabid and pt.tabid = r.ptabid and ft.tabid = f.tabid and (r.ptabid = {{int:id}} or f.tabid = {{int:id}}) order by ft.owner,ft.tabname,f.constrname
-- @statement columns
select colname,colno,coltype from informix.syscolumns where tabid = {{int:tabid}} and colno in ({{ints:colnos}})
