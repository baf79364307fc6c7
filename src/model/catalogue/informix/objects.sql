-- The reads that find a new or saved object in the catalogue of the
-- database the request runs in (the object's own), in the same request as
-- the script that made it.
-- @param text:user  the owner
-- @param text:name  the object's name
-- @param int:id     the table's id
-- @param text:trig  the trigger's name

-- @statement new_table
select tabid,owner,tabname,created from informix.systables where tabtype = 'T' and owner = {{text:user}} and tabname = {{text:name}}
-- @statement new_view
select tabid,owner,tabname,created from informix.systables where tabtype = 'V' and owner = {{text:user}} and tabname = {{text:name}}
-- A procedure name can have several ids: the smallest stands for it.
-- @statement new_procedure
select min(procid) as tabid,owner,procname as tabname from informix.sysprocedures where mode not in('d','r') and owner = {{text:user}} and procname = {{text:name}} group by owner,procname

-- A view or procedure made again from its saved text: its new id.
-- @statement saved_view
select tabid as id from informix.systables where owner = {{text:user}} and tabname = {{text:name}} and tabtype = 'V'
-- @statement saved_procedure
select procid as id from informix.sysprocedures where owner = {{text:user}} and procname = {{text:name}}

-- @statement new_trigger
select trigname,trigid,owner,event,tabid from informix.systriggers where tabid = {{int:id}} and trigname = {{text:trig}}
