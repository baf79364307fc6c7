-- The server's date order (its DBDATE setting), asked once when a
-- connection opens: the creation date of systables as the server writes a
-- date, beside its year, month and day, so that the order can be read off.
select ''||created||'' as date,year(created) as year,month(created) as month,day(created) as day from systables where tabname = 'systables'
