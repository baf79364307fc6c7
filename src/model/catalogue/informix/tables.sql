-- The objects of one kind in the database the request runs in. The
-- server's own tables have ids below 100; the users' objects start at 100.
-- Stored procedures are listed once per owner and name (overloaded ones
-- share it) with their smallest id; without the system objects the remarks
-- tables and the procedures of the informix user are left out.
-- @param texts:remtabs  the remarks table names
-- @statement systables
select tabid,owner,tabname,created from informix.systables where tabid < 100 and tabtype = 'T' order by 2,3
-- @statement tables_all
select tabid,owner,tabname,created from informix.systables where tabid >= 100 and tabtype = 'T' order by 2,3
-- @statement tables
select tabid,owner,tabname,created from informix.systables where tabid >= 100 and tabtype = 'T' and tabname not in({{texts:remtabs}}) order by 2,3
-- @statement views
select tabid,owner,tabname,created from informix.systables where tabid >= 100 and tabtype = 'V' order by 2,3
-- @statement procs_all
select min(procid) as tabid,owner,procname as tabname from informix.sysprocedures where mode not in('d','r') group by 2,3 order by 2,3
-- @statement procs
select min(procid) as tabid,owner,procname as tabname from informix.sysprocedures where mode not in('d','r') and owner not in('informix') group by 2,3 order by 2,3
