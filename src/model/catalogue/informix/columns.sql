-- The columns of a table or view in their order, with the kind and text
-- of their defaults (outer join: a column without a default has none).
-- @param int:id  the table's tabid
select colname,coltype,collength,syscolumns.colno,sysdefaults.type,sysdefaults.default  from informix.syscolumns,outer informix.sysdefaults where syscolumns.tabid = {{int:id}} and syscolumns.tabid = sysdefaults.tabid and syscolumns.colno = sysdefaults.colno order by syscolumns.colno
