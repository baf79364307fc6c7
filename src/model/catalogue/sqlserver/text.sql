-- The definition text of a view or stored procedure: one syscomments row
-- per 4,000 characters, in order. Sent as a vertical read: the gateway
-- joins the rows into one value.
-- @param id:db   the database
-- @param int:id  the object's id
select text from {{id:db}}.dbo.syscomments where id = {{int:id}} order by colid
