-- The databases of the server, read in sysmaster: name, partition number
-- (kept as the remarks id), owner and creation date. Without the system
-- objects sysmaster and sysutils are left out, unless one of them is the
-- default database.
-- @param text:default  the default database
-- @statement all
select name,partnum,owner,created from sysdatabases order by name
-- @statement no_system
select name,partnum,owner,created from sysdatabases WHERE (name NOT IN('sysmaster','sysutils') OR name = {{text:default}}) order by name
