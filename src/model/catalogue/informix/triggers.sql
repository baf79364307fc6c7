-- The triggers of a table, one row per trigger.
-- @param int:id  the table's tabid
select trigname,trigid,owner,event,tabid from informix.systriggers where tabid = {{int:id}} order by tabid,trigname,event
