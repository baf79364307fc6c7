-- The indexes of a table with the positions of their columns (part1 to
-- part16, in key order), then its primary and unique keys and other
-- constraints with the columns of the index that backs each. The indexes
-- the server names itself (a blank, the tabid and "_") are left out; a
-- constraint is joined to the index of that name on the same table.
-- @param int:id          the table's tabid
-- @param int:prefixlen   the length of sysprefix
-- @param text:sysprefix  " " followed by the tabid and "_"
select idxname,idxtype,clustered,part1,part2,part3,part4,part5,part6,part7,part8,part9,part10,part11,part12,part13,part14,part15,part16 from informix.sysindexes where tabid = {{int:id}} and idxname[1,{{int:prefixlen}}]!={{text:sysprefix}} union select constrname,constrtype||'K',idx.clustered,part1,part2,part3,part4,part5,part6,part7,part8,part9,part10,part11,part12,part13,part14,part15,part16 from informix.sysindexes as idx,informix.sysconstraints con where idx.tabid = {{int:id}} and con.tabid = idx.tabid and idx.idxname = con.idxname order by 1
